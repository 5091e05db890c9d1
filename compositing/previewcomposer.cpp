#include "compositing/previewcomposer.h"

#include "compositing/blendkernel.h"
#include "compositing/nearestinteger.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void throwTooLarge(qint64 width, qint64 height)
{
    throw std::runtime_error(QStringLiteral("The picture is too large to compose (%1 x %2 pixels)")
                                 .arg(width)
                                 .arg(height)
                                 .toStdString());
}

QImage allocateBgr(qint64 width, qint64 height)
{
    if (width > std::numeric_limits<int>::max() / 3 || height > std::numeric_limits<int>::max())
        throwTooLarge(width, height);
    QImage image(int(width), int(height), QImage::Format_BGR888);
    if (image.isNull())
        throwTooLarge(width, height);
    return image;
}

BitmapView viewOf(QImage &image)
{
    return {image.bits(), image.bytesPerLine(), image.width(), image.height(), PixelFormat::Bgr24};
}

// Source index for each destination index of a nearest-neighbour stretch: the source pixel whose
// span covers the destination pixel's centre, so rows and columns are repeated or dropped evenly.
int sourceIndex(qint64 destination, qint64 destinationSize, qint64 sourceSize)
{
    return int(((2 * destination + 1) * sourceSize) / (2 * destinationSize));
}

} // namespace

QImage FlattenOverWhite(const QImage &picture)
{
    if (picture.isNull())
        return {};
    if (!picture.hasAlphaChannel()) {
        QImage flat = picture.convertToFormat(QImage::Format_BGR888);
        if (flat.isNull())
            throwTooLarge(picture.width(), picture.height());
        return flat;
    }
    QImage canvas(picture.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        throwTooLarge(picture.width(), picture.height());
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, picture);
    }
    QImage flat = canvas.convertToFormat(QImage::Format_BGR888);
    if (flat.isNull())
        throwTooLarge(picture.width(), picture.height());
    return flat;
}

QImage StretchNearestClipped(const QImage &source, int width, int height, int left, int top, int clipWidth, int clipHeight)
{
    QImage result = allocateBgr(clipWidth, clipHeight);
    if (clipWidth == 0 || clipHeight == 0)
        return result;
    std::vector<int> columnOffsets(static_cast<size_t>(clipWidth));
    for (int c = 0; c < clipWidth; ++c)
        columnOffsets[size_t(c)] = 3 * sourceIndex(left + c, width, source.width());
    for (int r = 0; r < clipHeight; ++r) {
        const uchar *from = source.constScanLine(sourceIndex(top + r, height, source.height()));
        uchar *to = result.scanLine(r);
        for (int c = 0; c < clipWidth; ++c, to += 3)
            std::memcpy(to, from + columnOffsets[size_t(c)], 3);
    }
    return result;
}

void PreviewComposer::setBase(const QImage &picture) { m_base = FlattenOverWhite(picture); }

void PreviewComposer::setOverlay(const QImage &picture) { m_overlay = FlattenOverWhite(picture); }

QImage PreviewComposer::compose(const SliderPositions &sliders, double zoomFactor) const
{
    if (m_base.isNull() || m_overlay.isNull())
        return {};
    const double sx = double(m_base.width()) / 100;
    const double sy = double(m_base.height()) / 100;
    const qint64 w = NearestInteger(m_overlay.width(), zoomFactor);
    const qint64 h = NearestInteger(m_overlay.height(), zoomFactor);
    const qint64 y = NearestInteger(sliders.y, sy);
    const qint64 x = NearestInteger(sliders.x, sx);

    // Only the part of the stretched overlay that can fall on the base is produced; the kernel never
    // reads beyond the base's right and bottom edges, so the blend is the same as with the whole.
    const qint64 clipWidth = std::clamp<qint64>(std::min<qint64>(w, m_base.width() - x), 0, m_base.width());
    const qint64 clipHeight = std::clamp<qint64>(std::min<qint64>(h, m_base.height() - y), 0, m_base.height());
    if (clipWidth == 0 || clipHeight == 0)
        return {};
    QImage stretched = StretchNearestClipped(m_overlay, int(std::max<qint64>(w, 1)), int(std::max<qint64>(h, 1)), 0, 0,
                                             int(clipWidth), int(clipHeight));

    QImage blended = m_base.copy();
    if (blended.isNull())
        throwTooLarge(m_base.width(), m_base.height());
    if (!BlendBitmap24(viewOf(blended), viewOf(stretched), int(x), int(y), sliders.transparency))
        return {};
    return blended;
}
