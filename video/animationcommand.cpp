#include "video/animationcommand.h"

#include <QFileInfo>

#include <algorithm>

FadeOutputKind fadeOutputKind(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("gif"))
        return FadeOutputKind::Gif;
    if (suffix == QLatin1String("webp"))
        return FadeOutputKind::WebP;
    if (suffix == QLatin1String("apng"))
        return FadeOutputKind::Apng;
    return FadeOutputKind::Video;
}

QString scaleFilter(const FadeOutputOptions &options, bool evenSides)
{
    if (options.width <= 0)
        return {};
    // -2 keeps the aspect with an even height; an odd width is taken down by one for the same reason.
    const int width = evenSides ? std::max(2, options.width & ~1) : options.width;
    return QStringLiteral("scale=%1:%2:flags=lanczos").arg(width).arg(evenSides ? -2 : -1);
}

namespace {

QString withScale(const FadeOutputOptions &options, const QString &filters)
{
    const QString scale = scaleFilter(options, false);
    return scale.isEmpty() ? filters : scale + QLatin1Char(',') + filters;
}

} // namespace

QString animationOutputOptions(FadeOutputKind kind, const FadeOutputOptions &options)
{
    switch (kind) {
    case FadeOutputKind::Gif:
        // Each frame gets its own palette: a fade passes through far more colours than one
        // palette of 256 holds, and frames pass straight through instead of waiting in memory
        // for a palette of the whole sweep. The gif muxer's -1 leaves the loop block out.
        return QStringLiteral(" -vf \"%1\" -loop %2 -f gif")
            .arg(withScale(options, QStringLiteral("split[frames][forPalette];[forPalette]palettegen=stats_mode=single[palette];"
                                                    "[frames][palette]paletteuse=new=1")))
            .arg(options.playOnce ? -1 : 0);
    case FadeOutputKind::WebP:
        // Each frame on its own: libwebp's animation encoder folds frames that differ by less than
        // its lossy threshold into one longer frame, and a fade moves one level a frame, so it
        // would play in steps of four.
        return QStringLiteral(" -vf \"%1\" -c:v libwebp %2 -loop %3 -f webp")
            .arg(withScale(options, QStringLiteral("format=rgb24")),
                 options.quality >= 100 ? QStringLiteral("-lossless 1") : QStringLiteral("-lossless 0 -quality %1").arg(std::max(0, options.quality)))
            .arg(options.playOnce ? 1 : 0);
    case FadeOutputKind::Apng:
        return QStringLiteral(" -vf \"%1\" -c:v apng -pred mixed -plays %2 -f apng")
            .arg(withScale(options, QStringLiteral("format=rgb24")))
            .arg(options.playOnce ? 1 : 0);
    case FadeOutputKind::Video:
        break;
    }
    return {};
}
