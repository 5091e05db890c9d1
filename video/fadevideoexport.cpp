#include "video/fadevideoexport.h"

#include "video/consolerunner.h"
#include "video/encodercommand.h"
#include "video/encodercopy.h"
#include "video/framefiles.h"
#include "video/framewriter.h"

#include <optional>

namespace {

bool encode(const FadeVideoJob &job, ConsoleLog &log)
{
    try {
        const int status = RunConsoleCommand(EncoderCommand(job.outputFile), job.workFolder, log);
        if (status == 0)
            return true;
        log.appendLine(status < 0 ? QStringLiteral("The encoder could not be started or was stopped.")
                                  : QStringLiteral("The encoder failed with exit status %1.").arg(status));
    } catch (...) {
        // Reported as a failed export; the frames are still removed.
    }
    return false;
}

} // namespace

bool ExportFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log)
{
    // Frames left by an interrupted export would otherwise be read after this export's last one.
    removeFrames(job.workFolder);
    int number = 0;
    try {
        // Frames are compressed and written on other cores while the sweep composes the next one;
        // all of them are on disk before the encoder starts.
        FrameWriter writer;
        std::optional<FrameStorage> storage;
        for (int transparency = job.maximum; transparency >= job.position; --transparency) {
            hooks.setTransparency(transparency);
            hooks.processEvents();
            const QImage picture = hooks.currentPicture();
            // Stored frames when the disk has room for all of them, decided once the size is known.
            if (!storage)
                storage = frameStorageIn(job.workFolder, picture.size(), job.maximum - job.position + 1);
            writer.write(picture, frameFileName(job.workFolder, ++number), *storage);
        }
        writer.finish();
        copyEncoderToWorkFolder(job.programFolder, job.workFolder);
    } catch (...) {
        // The writer has waited for its last frames by now.
        removeFrames(job.workFolder, number);
        throw;
    }
    const bool encoded = encode(job, log);
    removeFrames(job.workFolder);
    return encoded;
}
