#include "video/encodercommand.h"

#include "platform/consoleprocess.h"
#include "video/animationcommand.h"

#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int frameDurationMsValue = 50;
constexpr int outputFramesPerSecond = 25;  // the "fps=25" of the command
}

QString encoderProgramName() { return programFileName(QStringLiteral("ffmpeg")); }

int frameDurationMs() { return frameDurationMsValue; }

QString frameDurationText()
{
    // QString::number ignores the locale; 'g' with 15 digits gives the shortest form.
    return QString::number(frameDurationMsValue / 1000.0, 'g', 15);
}

namespace {

// The input rate, then input, then the options that make the video: one text for both inputs, so
// the two ways of exporting cannot drift apart.
// The output is named by its absolute path: the encoder runs in a folder of its own, where a
// relative name would point somewhere else.
QString encoderCommandFor(const QString &input, const QString &outputPath, const FadeOutputOptions &shape)
{
    const FadeOutputKind kind = fadeOutputKind(outputPath);
    if (isAnimation(kind))
        return encoderProgramName() + QStringLiteral(" -r 1/") + frameDurationText() + input + animationOutputOptions(kind, shape)
               + QStringLiteral(" -y ") + quoteForInterpreter(QFileInfo(outputPath).absoluteFilePath());
    const QString scale = scaleFilter(shape, true);
    const QString options = QStringLiteral(" -vcodec mpeg4 -vf \"%1fps=25,format=yuv420p\" -y ")
                                .arg(scale.isEmpty() ? QString() : scale + QLatin1Char(','));
    const QString webmOptions = QFileInfo(outputPath).suffix().toLower() == QLatin1String("webm")
                                    ? QStringLiteral("-vcodec libvpx -acodec libvorbis")
                                    : QString();
    return encoderProgramName() + QStringLiteral(" -r 1/") + frameDurationText() + input + options + webmOptions
           + QLatin1Char(' ') + QLatin1Char(' ') + quoteForInterpreter(QFileInfo(outputPath).absoluteFilePath());
}

} // namespace

QString EncoderCommand(const QString &outputPath, const FadeOutputOptions &options)
{
    // Frames are numbered from 1; start number 0 still finds them, the encoder looks a few ahead.
    return encoderCommandFor(QStringLiteral(" -start_number 0 -i %d.png"), outputPath, options);
}

QString StreamEncoderCommand(const QString &outputPath, const QString &inputOptions, const FadeOutputOptions &options)
{
    return encoderCommandFor(QLatin1Char(' ') + inputOptions + QStringLiteral(" -i pipe:0"), outputPath, options);
}

int encodedFrameCount(int frameCount)
{
    return std::max(1, frameCount * frameDurationMsValue * outputFramesPerSecond / 1000);
}

int encodedFrameCount(const QString &outputPath, int frameCount)
{
    return isAnimation(fadeOutputKind(outputPath)) ? frameCount : encodedFrameCount(frameCount);
}

int inputFramesEncoded(int outputFrames, int frameCount)
{
    if (outputFrames <= 0 || frameCount <= 0)
        return 0;
    // Video frame k (from 0) stands at k / 25 s and shows the input frame of that moment, k × 40 ÷ 50
    // rounded down; the repeats at the end can count past the input, which the total caps.
    const qint64 lastShown = qint64(outputFrames - 1) * 1000 / (qint64(outputFramesPerSecond) * frameDurationMsValue);
    return int(std::min<qint64>(lastShown + 1, frameCount));
}

int inputFramesEncoded(const QString &outputPath, int outputFrames, int frameCount)
{
    if (!isAnimation(fadeOutputKind(outputPath)))
        return inputFramesEncoded(outputFrames, frameCount);
    return std::clamp(outputFrames, 0, std::max(0, frameCount));
}
