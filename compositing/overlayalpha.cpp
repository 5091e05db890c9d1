/*
 * Splits a picture into two 24-bit BGR images for blending: its straight colours, and its alpha
 * repeated in all three bytes of each pixel. A picture without an alpha channel is only converted.
 * Any other picture goes through ARGB32, and one loop over every pixel fills both outputs. The
 * checked helper turns a null QImage from a failed allocation into an error that names the
 * picture's size.
 */
#include "compositing/overlayalpha.h"

#include <QString>

#include <stdexcept>

namespace {

// The picture is passed in only so the message can give its width and height.
QImage checked(QImage image, const QImage &picture)
{
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("The picture is too large to compose (%1 x %2 pixels)")
                                     .arg(picture.width())
                                     .arg(picture.height())
                                     .toStdString());
    return image;
}

} // namespace

SeparatedOverlay SeparateOverlayAlpha(const QImage &picture)
{
    // A null picture gives a result whose colour and alpha are both null.
    if (picture.isNull())
        return {};
    if (!picture.hasAlphaChannel())
        return {checked(picture.convertToFormat(QImage::Format_BGR888), picture), {}};

    // Straight (not premultiplied) colours: the blend weighs them by their alpha itself.
    const QImage straight = checked(picture.convertToFormat(QImage::Format_ARGB32), picture);
    QImage colour = checked(QImage(picture.size(), QImage::Format_BGR888), picture);
    QImage alpha = checked(QImage(picture.size(), QImage::Format_BGR888), picture);
    bool anyTransparent = false;
    for (int r = 0; r < straight.height(); ++r) {
        // The straight copy is ARGB32, so each row holds width QRgb words.
        const auto *from = reinterpret_cast<const QRgb *>(straight.constScanLine(r));
        uchar *colourRow = colour.scanLine(r);
        uchar *alphaRow = alpha.scanLine(r);
        for (int c = 0; c < straight.width(); ++c) {
            const QRgb pixel = from[c];
            const auto a = uchar(qAlpha(pixel));
            anyTransparent |= a != 255;
            colourRow[3 * c] = uchar(qBlue(pixel));
            colourRow[3 * c + 1] = uchar(qGreen(pixel));
            colourRow[3 * c + 2] = uchar(qRed(pixel));
            // An alpha of 128, for example, becomes the bytes 128, 128, 128.
            alphaRow[3 * c] = alphaRow[3 * c + 1] = alphaRow[3 * c + 2] = a;
        }
    }
    // An alpha channel with nothing transparent in it blends like no alpha at all, and faster.
    if (!anyTransparent)
        alpha = QImage();
    return {colour, alpha};
}
