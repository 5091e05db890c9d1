/*
 * Checks a declared size against the bounds in three steps: a usable size, the side limit and the
 * pixel total. It returns a translated reason, or an empty text when the size is allowed. It also
 * derives the decoders' allocation limit from the pixel bound.
 */
#include "compositing/picturesizepolicy.h"

#include "base/translate.h"

namespace {

QString sizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1 \u00d7 %2").arg(width).arg(height);
}

} // namespace

QString PictureSizeProblem(qint64 width, qint64 height)
{
    // Zero or negative sides are refused first, so the product below is always positive.
    if (width < 1 || height < 1)
        return Translate(QStringLiteral("it has no usable size: %1 pixels")).arg(sizeText(width, height));
    if (width > MaxPictureSide || height > MaxPictureSide)
        return Translate(QStringLiteral("it is too large: %1 pixels, the limit is %2 pixels on a side"))
            .arg(sizeText(width, height))
            .arg(MaxPictureSide);
    // Both sides are below 2^26 here, so the product cannot overflow.
    if (width * height > MaxPicturePixels)
        return Translate(QStringLiteral("it is too large: %1 pixels, the limit is %2 million pixels"))
            .arg(sizeText(width, height))
            .arg(MaxPicturePixels / 1'000'000);
    return {};
}

int PictureAllocationLimitMiB()
{
    constexpr qint64 bytesPerPixel = 8;
    // The result rounds up: 150,000,000 × 8 = 1,200,000,000 bytes, which is about 1144.4 MiB, so
    // the limit is 1145.
    return int((MaxPicturePixels * bytesPerPixel + (1 << 20) - 1) >> 20);
}
