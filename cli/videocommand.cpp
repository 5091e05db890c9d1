#include "cli/videocommand.h"

#include "base/translate.h"
#include "cli/clipictures.h"
#include "cli/videoprogress.h"
#include "video/streamedfadevideo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

constexpr int firstFrameTransparency = 250;
constexpr int encoderLinesShown = 12;

[[noreturn]] void failToWrite(const QString &fileName, const QString &reason)
{
    throw std::runtime_error(
        Translate(QStringLiteral("Cannot write the video \"%1\": %2")).arg(fileName, reason).toStdString());
}

} // namespace

void RunVideoCommand(const CliRequest &request, VideoProgress &progress, const CliWarnings &warn)
{
    // The encoder's private folder sits beside the output, and the video is made there under a
    // temporary name that takes the output's place only once it is complete. Frames never touch
    // the disk: they reach the encoder through a pipe. An animation's encoder starts now, while the
    // pictures load.
    const QFileInfo output(request.output);
    FadeVideoJob job{request.output, output.absolutePath() + QLatin1Char('/'), QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                     firstFrameTransparency, request.sliders.transparency, request.shape, {}};
    StreamedFadeVideo video(job);

    const CliPictures pictures(request, warn);
    SliderPositions sliders = request.sliders;
    // Said before any frame is written: no overlap at the last frame means none at any frame.
    QImage current = pictures.compose(sliders);
    job.pictureProfile = pictures.colourProfile();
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
        {},
        {},
        {},
    };
    QString failure;
    const bool encoded = video.encode(job, hooks, progress, &failure);
    progress.finish();
    stopIfInterrupted();
    if (!encoded) {
        QString reason = failure;
        const QString tail = progress.encoderOutputTail(encoderLinesShown);
        if (!tail.isEmpty())
            reason += Translate(QStringLiteral("\nIts last words were:\n")) + tail;
        failToWrite(request.output, reason);
    }
}
