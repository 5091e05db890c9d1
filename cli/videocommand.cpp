#include "cli/videocommand.h"

#include "app/translate.h"
#include "cli/clipictures.h"
#include "cli/videoprogress.h"
#include "video/streamedfadevideo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

constexpr int firstFrameTransparency = 250;
constexpr int encoderLinesShown = 12;

[[noreturn]] void failToWrite(const QString &fileName, const QString &reason)
{
    throw std::runtime_error(
        Translate(QStringLiteral("Cannot write the video \"%1\": %2")).arg(fileName, reason).toStdString());
}

} // namespace

void RunVideoCommand(const CliRequest &request, VideoProgress &progress)
{
    const CliPictures pictures(request);
    SliderPositions sliders = request.sliders;
    // Said before any frame is written: no overlap at the last frame means none at any frame.
    QImage current = pictures.compose(sliders);

    // The working folder sits beside the output, so the finished video only needs a rename to
    // take its place; it is private to this run and removed with everything in it at the end.
    // Frames never touch the disk: they reach the encoder through a pipe.
    const QFileInfo output(request.output);
    QTemporaryDir work(output.absoluteDir().filePath(QStringLiteral(".zentrova-cli-XXXXXX")));
    if (!work.isValid())
        failToWrite(request.output, Translate(QStringLiteral("cannot make a working folder in %1 (%2)"))
                                        .arg(output.absolutePath(), work.errorString()));
    // The output's extension picks the encoder's container and codec; the working name keeps it
    // and cannot be mistaken for a frame.
    const QString suffix = output.suffix();
    const QString workingVideo = work.filePath(QStringLiteral("video")) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);

    const FadeVideoJob job{workingVideo, work.path() + QLatin1Char('/'), QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                           firstFrameTransparency, sliders.transparency};
    const int frameCount = job.maximum - job.position + 1;
    int frame = 0;
    const FadeVideoHooks hooks{
        [&](int transparency) {
            sliders.transparency = transparency;
            current = pictures.compose(sliders);
        },
        [&] {
            // Between frames is where a Ctrl-C takes effect; the encoder is stopped with us.
            stopIfInterrupted();
            progress.frameStarted(++frame, frameCount);
        },
        [&] { return current; },
    };
    const bool encoded = StreamFadeVideo(job, hooks, progress);
    progress.finish();
    stopIfInterrupted();
    if (!encoded) {
        QString reason = Translate(QStringLiteral("the encoder failed"));
        const QString tail = progress.encoderOutputTail(encoderLinesShown);
        if (!tail.isEmpty())
            reason += Translate(QStringLiteral("; its last words were:\n")) + tail;
        failToWrite(request.output, reason);
    }

    // Replaces an existing file in one step, as the picture export does.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(workingVideo).toStdString(), QFile::encodeName(request.output).toStdString(), error);
    if (error)
        failToWrite(request.output, QString::fromStdString(error.message()));
}
