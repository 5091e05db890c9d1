#include "video/fadevideoexport.h"

#include "video/consolerunner.h"
#include "video/encodercommand.h"
#include "video/encoderenvironment.h"
#include "video/encodercopy.h"
#include "video/framefiles.h"
#include "video/framewriter.h"
#include "video/videocheck.h"
#include "video/videotarget.h"


#include <optional>
#include <stdexcept>

namespace {

// The reason the encoder failed, or an empty text when it reported success.
QString encode(const QString &frameFolder, const QString &videoFile, const FadeOutputOptions &shape, ConsoleLog &log,
               const FadeVideoHooks &hooks)
{
    try {
        const int status = RunConsoleCommand(EncoderCommand(videoFile, shape), frameFolder, log,
                                             ConsoleRunWatch{hooks.whileEncoding, hooks.cancelRequested}, encoderEnvironment());
        if (status == 0)
            return {};
        return status < 0 ? QStringLiteral("The encoder could not be started or was stopped.")
                          : QStringLiteral("The encoder failed with exit status %1.").arg(status);
    } catch (const std::exception &error) {
        // Reported as a failed export; the frames are still removed.
        return QStringLiteral("The encoder could not be run: %1").arg(QString::fromUtf8(error.what()));
    }
}

void throwIfCancelled(const FadeVideoHooks &hooks)
{
    if (hooks.cancelRequested && hooks.cancelRequested())
        throw ExportCancelled();
}

// Writes one frame per transparency step into folder; returns how many.
int writeFrames(const FadeVideoJob &job, const FadeVideoHooks &hooks, const QString &folder)
{
    // Frames are compressed and written on other cores while the sweep composes the next one;
    // all of them are on disk before the encoder starts.
    FrameWriter writer;
    std::optional<FrameStorage> storage;
    int number = 0;
    for (int transparency = job.maximum; transparency >= job.position; --transparency) {
        hooks.setTransparency(transparency);
        hooks.processEvents();
        throwIfCancelled(hooks);
        const QImage picture = hooks.currentPicture();
        // Stored frames when the disk has room for all of them, decided once the size is known.
        if (!storage)
            storage = frameStorageIn(folder, picture.size(), job.maximum - job.position + 1);
        writer.write(picture, frameFileName(folder, ++number), *storage);
    }
    writer.finish();
    return number;
}

} // namespace

bool ExportFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log, QString *failure)
{
    // Every export has its own frames, also when two run at once; they go with the folder.
    VideoTarget target(job);
    const int frameCount = writeFrames(job, hooks, target.folder());
    copyEncoderToWorkFolder(job.programFolder, target.folder());

    if (hooks.encodingStarted)
        hooks.encodingStarted(frameCount);
    VideoReadBack readBack(target.temporaryPath(), job.programFolder);
    QString problem = encode(target.folder(), target.temporaryPath(), job.shape, log, hooks);
    throwIfCancelled(hooks);
    if (problem.isEmpty()) {
        const QString incomplete = readBack.reasonVideoIsIncomplete(frameCount);
        if (!incomplete.isEmpty())
            problem = QStringLiteral("The encoder reported success, but %1.").arg(incomplete);
    }
    if (!problem.isEmpty()) {
        log.appendLine(problem);
        if (failure)
            *failure = problem;
        return false;
    }
    target.commit();
    return true;
}
