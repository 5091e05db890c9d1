#include "compositing/previewcomposer.h"

#include "base/translate.h"
#include "compositing/blendkernel.h"
#include "compositing/colourconversion.h"
#include "compositing/colourprofile.h"
#include "compositing/nearestinteger.h"
#include "compositing/overlayalpha.h"
#include "compositing/picturerowsource.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>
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

// For pictures the kernel only reads.
BitmapView constViewOf(const QImage &image)
{
    return {const_cast<uchar *>(image.constBits()), image.bytesPerLine(), image.width(), image.height(),
            PixelFormat::Bgr24};
}

// Source index for each destination index of a nearest-neighbour stretch: the source pixel whose
// span covers the destination pixel's centre, so rows and columns are repeated or dropped evenly.
int sourceIndex(qint64 destination, qint64 destinationSize, qint64 sourceSize)
{
    return int(((2 * destination + 1) * sourceSize) / (2 * destinationSize));
}

} // namespace

void FlattenRowOverWhite(const uchar *row, int width, qsizetype bytes, QImage::Format format, uchar *bgr)
{
    if (format == QImage::Format_BGR888) {
        std::memcpy(bgr, row, 3 * size_t(width));
        return;
    }
    const QImage flattened = FlattenOverWhite(QImage(row, width, 1, bytes, format));
    std::memcpy(bgr, flattened.constBits(), 3 * size_t(width));
}

QImage FlattenOverWhite(QImage picture)
{
    if (picture.isNull())
        return {};
    if (!picture.hasAlphaChannel()) {
        // In place when nobody else holds the picture: a large photo then never needs its decoded
        // and its 24-bit form in memory at once.
        const int width = picture.width();
        const int height = picture.height();
        picture.convertTo(QImage::Format_BGR888);
        if (picture.isNull())
            throwTooLarge(width, height);
        return picture;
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

namespace {

// One row of a nearest-neighbour stretch of a source width to width, clipped to the columns
// left .. left + clipWidth - 1.
class NearestRowStretch
{
public:
    NearestRowStretch(int sourceWidth, int width, int left, int clipWidth)
        : m_columnOffsets(static_cast<size_t>(clipWidth))
    {
        for (int c = 0; c < clipWidth; ++c)
            m_columnOffsets[size_t(c)] = 3 * sourceIndex(left + c, width, sourceWidth);
        // Pixels move as four bytes, the fourth overwritten by the next pixel, while that neither
        // reads past the source row nor writes past the result row; the rest as three.
        const qsizetype sourceRowBytes = 3 * qsizetype(sourceWidth);
        m_wideColumns = clipWidth - 1;
        while (m_wideColumns > 0 && m_columnOffsets[size_t(m_wideColumns - 1)] + 4 > sourceRowBytes)
            --m_wideColumns;
    }

    void stretch(const uchar *from, uchar *to) const
    {
        const int clipWidth = int(m_columnOffsets.size());
        int c = 0;
        for (; c < m_wideColumns; ++c, to += 3) {
            quint32 pixel;
            std::memcpy(&pixel, from + m_columnOffsets[size_t(c)], 4);
            std::memcpy(to, &pixel, 4);
        }
        for (; c < clipWidth; ++c, to += 3)
            std::memcpy(to, from + m_columnOffsets[size_t(c)], 3);
    }

private:
    std::vector<int> m_columnOffsets;
    int m_wideColumns = 0;
};

// The visible rows of an overlay stretched to width × height (of which visibleWidth ×
// visibleHeight show, from its top left), made band by band from its source rows as they arrive:
// each visible row from the source row it repeats. Every source row is read, shown or not, as a
// decoder must. The blend kernel counts an overlap of a single row as none, so no band is left a
// single row unless the whole overlap is one.
class OverlayBands
{
public:
    static constexpr int bandRows = 32;

    OverlayBands(PictureRowSource &overlay, qint64 width, qint64 height, int visibleWidth, int visibleHeight)
        : m_overlay(overlay)
        , m_sourceSize(overlay.size())
        , m_height(height)
        , m_visibleWidth(visibleWidth)
        , m_visibleHeight(visibleHeight)
        , m_rowBytes(3 * size_t(visibleWidth))
        , m_rowStretch(m_sourceSize.width(), int(width), 0, visibleWidth)
        , m_sourceRow(3 * size_t(m_sourceSize.width()))
        , m_visibleRow(m_rowBytes)
        , m_band(m_rowBytes * (bandRows + 1))
    {
    }

    // Makes the band after the current one; false when none is left.
    bool next()
    {
        m_top += m_rows;
        if (m_top >= m_visibleHeight)
            return false;
        m_rows = std::min(bandRows, m_visibleHeight - m_top);
        if (m_visibleHeight - (m_top + m_rows) == 1)
            ++m_rows;
        for (int i = 0; i < m_rows; ++i) {
            const int wanted = sourceIndex(m_top + i, m_height, m_sourceSize.height());
            if (m_rowsRead <= wanted) {
                while (m_rowsRead <= wanted) {
                    m_overlay.readRow(m_sourceRow.data());
                    ++m_rowsRead;
                }
                m_rowStretch.stretch(m_sourceRow.data(), m_visibleRow.data());
            }
            std::memcpy(m_band.data() + size_t(i) * m_rowBytes, m_visibleRow.data(), m_rowBytes);
        }
        return true;
    }

    // The current band's first visible row, and the band itself.
    int top() const { return m_top; }
    int rows() const { return m_rows; }
    BitmapView view() { return {m_band.data(), qptrdiff(m_rowBytes), m_visibleWidth, m_rows, PixelFormat::Bgr24}; }

    // Reads the rows no band needed, so that a damage there fails the composition as it fails a load.
    void readRest()
    {
        for (; m_rowsRead < m_sourceSize.height(); ++m_rowsRead)
            m_overlay.readRow(m_sourceRow.data());
    }

private:
    PictureRowSource &m_overlay;
    const QSize m_sourceSize;
    const qint64 m_height;
    const int m_visibleWidth;
    const int m_visibleHeight;
    const size_t m_rowBytes;
    const NearestRowStretch m_rowStretch;
    std::vector<uchar> m_sourceRow;
    std::vector<uchar> m_visibleRow;
    std::vector<uchar> m_band;
    int m_rowsRead = 0;
    int m_top = 0;
    int m_rows = 0;
};

} // namespace

QImage StretchNearestClipped(const QImage &source, int width, int height, int left, int top, int clipWidth, int clipHeight)
{
    QImage result = allocateBgr(clipWidth, clipHeight);
    if (clipWidth == 0 || clipHeight == 0)
        return result;
    const NearestRowStretch rowStretch(source.width(), width, left, clipWidth);
    int previousSourceRow = -1;
    for (int r = 0; r < clipHeight; ++r) {
        uchar *to = result.scanLine(r);
        const int sourceRow = sourceIndex(top + r, height, source.height());
        if (sourceRow == previousSourceRow) {
            // An enlarged picture repeats whole rows: copy the one just made.
            std::memcpy(to, result.constScanLine(r - 1), 3 * size_t(clipWidth));
            continue;
        }
        previousSourceRow = sourceRow;
        rowStretch.stretch(source.constScanLine(sourceRow), to);
    }
    return result;
}

ComposerPicture ComposerPicture::forBase(QImage picture, QByteArray iccProfile)
{
    ComposerPicture made;
    made.colour = FlattenOverWhite(std::move(picture));
    made.iccProfile = std::move(iccProfile);
    return made;
}

ComposerPicture ComposerPicture::forOverlay(QImage picture, bool keepOverlayAlpha, QByteArray iccProfile)
{
    ComposerPicture made;
    made.keepsAlpha = keepOverlayAlpha;
    made.iccProfile = std::move(iccProfile);
    made.source = picture.hasAlphaChannel() ? picture : QImage();
    if (keepOverlayAlpha && picture.hasAlphaChannel()) {
        SeparatedOverlay separated = SeparateOverlayAlpha(picture);
        made.colour = std::move(separated.colour);
        made.alpha = std::move(separated.alpha);
    } else {
        made.colour = FlattenOverWhite(std::move(picture));
    }
    return made;
}

void PreviewComposer::setBase(QImage picture, const QByteArray &iccProfile)
{
    // The old pictures go first, so that they and the new one are not in memory all at once.
    m_base = m_lastPreview = m_previousPreview = QImage();
    setBase(ComposerPicture::forBase(std::move(picture), iccProfile));
}

void PreviewComposer::setOverlay(QImage picture, const QByteArray &iccProfile)
{
    m_overlaySource = m_overlay = m_overlayOwnColours = m_overlayAlpha = QImage();
    m_stretched = m_stretchedAlpha = QImage();
    setOverlay(ComposerPicture::forOverlay(std::move(picture), m_keepOverlayAlpha, iccProfile));
}

void PreviewComposer::setBase(ComposerPicture picture)
{
    m_base = std::move(picture.colour);
    m_baseProfile = std::move(picture.iccProfile);
    m_lastPreview = m_previousPreview = QImage();
    // The kept stretch was cut to the old base's size.
    m_stretched = QImage();
    matchOverlayToBase();
}

void PreviewComposer::setOverlay(ComposerPicture picture)
{
    if (picture.keepsAlpha != m_keepOverlayAlpha && !picture.source.isNull()) {
        QImage source = std::move(picture.source);
        QByteArray profile = std::move(picture.iccProfile);
        picture = ComposerPicture();
        picture = ComposerPicture::forOverlay(std::move(source), m_keepOverlayAlpha, std::move(profile));
    }
    m_overlaySource = std::move(picture.source);
    m_overlay = std::move(picture.colour);
    m_overlayOwnColours = QImage();
    m_overlayProfile = std::move(picture.iccProfile);
    m_overlayColours = m_overlayProfile;
    m_overlayAlpha = std::move(picture.alpha);
    m_stretched = QImage();
    m_stretchedAlpha = QImage();
    matchOverlayToBase();
}

void PreviewComposer::matchOverlayToBase()
{
    if (m_overlay.isNull() || SameColourSpace(m_overlayColours, m_baseProfile))
        return;
    m_stretched = m_stretchedAlpha = QImage();
    // Always from the overlay's own colours, never from an earlier conversion, so that changing
    // the base back and forth loses nothing.
    if (m_overlayOwnColours.isNull())
        m_overlayOwnColours = std::exchange(m_overlay, QImage());
    m_overlay = QImage();
    if (SameColourSpace(m_overlayProfile, m_baseProfile)) {
        m_overlay = std::exchange(m_overlayOwnColours, QImage());
    } else {
        // The alpha, when kept apart, is the same in any colours.
        m_overlay = ConvertColours(QImage(m_overlayOwnColours), m_overlayProfile, m_baseProfile);
    }
    m_overlayColours = m_baseProfile;
}

void PreviewComposer::setKeepOverlayAlpha(bool keep)
{
    if (keep == m_keepOverlayAlpha)
        return;
    m_keepOverlayAlpha = keep;
    // Without an alpha channel the overlay is the same picture either way.
    if (!m_overlaySource.isNull())
        setOverlay(QImage(m_overlaySource), QByteArray(m_overlayProfile));
}

// A fresh copy of the base to blend into. A new picture of this size costs more in page faults than
// the copy itself, so the last preview's buffer is taken back when nobody else holds it any more.
QImage PreviewComposer::blendTarget() const
{
    const auto reusable = [this](const QImage &picture) {
        return picture.isDetached() && picture.size() == m_base.size() && picture.bytesPerLine() == m_base.bytesPerLine();
    };
    QImage target;
    if (reusable(m_lastPreview)) {
        target = std::move(m_lastPreview);
        m_previousPreview = QImage();
    } else {
        target = reusable(m_previousPreview) ? std::move(m_previousPreview) : allocateBgr(m_base.width(), m_base.height());
        m_previousPreview = std::move(m_lastPreview);
    }
    m_lastPreview = QImage();
    std::memcpy(target.bits(), m_base.constBits(), size_t(m_base.sizeInBytes()));
    return target;
}

// The overlay (and its alpha, when kept) stretched to width × height, as far as it can fall on the
// base from any offset (the kernel cuts it at the base's edges, so the rest could never show).
void PreviewComposer::stretchOverlay(qint64 width, qint64 height) const
{
    if (!m_stretched.isNull() && m_stretchedWidth == width && m_stretchedHeight == height)
        return;
    const auto stretch = [&](const QImage &source) {
        return StretchNearestClipped(source, int(std::max<qint64>(width, 1)), int(std::max<qint64>(height, 1)), 0, 0,
                                     int(std::min<qint64>(width, m_base.width())),
                                     int(std::min<qint64>(height, m_base.height())));
    };
    m_stretched = QImage();
    m_stretchedAlpha = QImage();
    m_stretched = stretch(m_overlay);
    if (!m_overlayAlpha.isNull())
        m_stretchedAlpha = stretch(m_overlayAlpha);
    m_stretchedWidth = width;
    m_stretchedHeight = height;
}

PreviewComposer::Placement PreviewComposer::place(QSize base, QSize overlay, const SliderPositions &sliders, double zoomFactor)
{
    const double sx = double(base.width()) / 100;
    const double sy = double(base.height()) / 100;
    Placement placement;
    placement.width = NearestInteger(overlay.width(), zoomFactor);
    placement.height = NearestInteger(overlay.height(), zoomFactor);
    placement.y = NearestInteger(sliders.y, sy);
    placement.x = NearestInteger(sliders.x, sx);
    placement.visibleWidth = std::clamp<qint64>(std::min<qint64>(placement.width, base.width() - placement.x), 0, base.width());
    placement.visibleHeight = std::clamp<qint64>(std::min<qint64>(placement.height, base.height() - placement.y), 0, base.height());
    return placement;
}

QString PreviewComposer::noPreviewMessage(QSize base, QSize overlay, const SliderPositions &sliders, double zoomFactor)
{
    const Placement placement = place(base, overlay, sliders, zoomFactor);
    if (placement.visibleWidth >= 2 && placement.visibleHeight >= 2)
        return {};
    const auto tooSmall = [](const QString &what, qint64 width, qint64 height) {
        return Translate(QStringLiteral("%1 is only %2 × %3 pixels, and the two pictures must overlap by at least 2 × 2 pixels"))
            .arg(what)
            .arg(width)
            .arg(height);
    };
    QString reason;
    if (base.width() < 2 || base.height() < 2)
        reason = tooSmall(Translate(QStringLiteral("the base picture")), base.width(), base.height());
    else if (overlay.width() < 2 || overlay.height() < 2)
        reason = tooSmall(Translate(QStringLiteral("the overlay picture")), overlay.width(), overlay.height());
    else if (placement.width < 2 || placement.height < 2)
        reason = tooSmall(Translate(QStringLiteral("at zoom %1 % the overlay")).arg(sliders.zoom), placement.width, placement.height);
    else if (placement.visibleWidth > 0 && placement.visibleHeight > 0)
        reason = Translate(QStringLiteral("the two pictures overlap by only %1 × %2 pixels at these settings, and they must "
                                          "overlap by at least 2 × 2 pixels"))
                     .arg(placement.visibleWidth)
                     .arg(placement.visibleHeight);
    else
        reason = Translate(QStringLiteral("the two pictures do not overlap at these settings"));
    return Translate(QStringLiteral("There is no preview to export: %1")).arg(reason);
}

QImage PreviewComposer::compose(const SliderPositions &sliders, double zoomFactor) const
{
    if (m_base.isNull() || m_overlay.isNull())
        return {};
    const Placement placement = place(m_base.size(), m_overlay.size(), sliders, zoomFactor);
    if (placement.visibleWidth == 0 || placement.visibleHeight == 0)
        return {};
    // The stretch to its own size is the picture itself; the kernel only reads the overlay.
    const bool ownSize = placement.width == m_overlay.width() && placement.height == m_overlay.height();
    if (!ownSize)
        stretchOverlay(placement.width, placement.height);
    const BitmapView overlay = constViewOf(ownSize ? m_overlay : m_stretched);

    QImage blended = blendTarget();
    const bool overlapped =
        m_overlayAlpha.isNull()
            ? BlendBitmap24(viewOf(blended), overlay, int(placement.x), int(placement.y), sliders.transparency)
            : BlendBitmap24KeepAlpha(viewOf(blended), overlay, constViewOf(ownSize ? m_overlayAlpha : m_stretchedAlpha),
                                     int(placement.x), int(placement.y), sliders.transparency);
    m_lastPreview = blended;
    return overlapped ? blended : QImage();
}

QImage PreviewComposer::takeComposed(const SliderPositions &sliders, double zoomFactor)
{
    QImage blended = std::exchange(m_base, QImage());
    QImage overlay = std::exchange(m_overlay, QImage());
    QImage alpha = std::exchange(m_overlayAlpha, QImage());
    m_overlaySource = m_overlayOwnColours = m_stretched = m_stretchedAlpha = m_lastPreview = m_previousPreview = QImage();
    if (blended.isNull() || overlay.isNull())
        return {};
    const Placement placement = place(blended.size(), overlay.size(), sliders, zoomFactor);
    if (placement.visibleWidth == 0 || placement.visibleHeight == 0)
        return {};
    // The kernel never reads overlay pixels beyond the base's right or bottom edge, so the stretch
    // stops there; a picture at its own size is blended as it is.
    if (placement.width != overlay.width() || placement.height != overlay.height()) {
        const auto visiblePart = [&](QImage &picture) {
            QImage visible = StretchNearestClipped(picture, int(std::max<qint64>(placement.width, 1)),
                                                   int(std::max<qint64>(placement.height, 1)), 0, 0,
                                                   int(placement.visibleWidth), int(placement.visibleHeight));
            picture = std::move(visible);
        };
        visiblePart(overlay);
        if (!alpha.isNull())
            visiblePart(alpha);
    }
    const bool overlapped =
        alpha.isNull()
            ? BlendBitmap24(viewOf(blended), viewOf(overlay), int(placement.x), int(placement.y), sliders.transparency)
            : BlendBitmap24KeepAlpha(viewOf(blended), constViewOf(overlay), constViewOf(alpha), int(placement.x),
                                     int(placement.y), sliders.transparency);
    return overlapped ? blended : QImage();
}

QImage PreviewComposer::takeComposedFromRows(PictureRowSource &overlay, const SliderPositions &sliders, double zoomFactor)
{
    QImage blended = std::exchange(m_base, QImage());
    m_overlay = m_overlayAlpha = m_overlaySource = m_overlayOwnColours = m_stretched = m_stretchedAlpha = m_lastPreview =
        m_previousPreview = QImage();
    const QSize overlaySize = overlay.size();
    if (blended.isNull() || overlaySize.isEmpty())
        return {};
    const Placement placement = place(blended.size(), overlaySize, sliders, zoomFactor);
    if (placement.visibleWidth == 0 || placement.visibleHeight == 0)
        return {};
    // Band by band what takeComposed does with the whole picture.
    OverlayBands bands(overlay, std::max<qint64>(placement.width, 1), std::max<qint64>(placement.height, 1),
                       int(placement.visibleWidth), int(placement.visibleHeight));
    bool overlapped = false;
    while (bands.next())
        overlapped = BlendBitmap24(viewOf(blended), bands.view(), int(placement.x), int(placement.y) + bands.top(), sliders.transparency)
                     || overlapped;
    bands.readRest();
    return overlapped ? blended : QImage();
}

void PreviewComposer::composeRows(PictureRowSource &base, PictureRowSource &overlay, const SliderPositions &sliders,
                                  double zoomFactor, const std::function<void(const uchar *)> &finishedRow)
{
    const QSize baseSize = base.size();
    // Known from the two sizes alone, before a pixel is read.
    if (const QString refusal = noPreviewMessage(baseSize, overlay.size(), sliders, zoomFactor); !refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
    const Placement placement = place(baseSize, overlay.size(), sliders, zoomFactor);
    const size_t rowBytes = 3 * size_t(baseSize.width());
    std::vector<uchar> baseBand(rowBytes * (OverlayBands::bandRows + 1));
    int baseRowsRead = 0;
    const auto passRowsUntil = [&](int end) {
        for (; baseRowsRead < end; ++baseRowsRead) {
            base.readRow(baseBand.data());
            finishedRow(baseBand.data());
        }
    };
    passRowsUntil(int(placement.y));
    OverlayBands bands(overlay, placement.width, placement.height, int(placement.visibleWidth), int(placement.visibleHeight));
    while (bands.next()) {
        for (int i = 0; i < bands.rows(); ++i)
            base.readRow(baseBand.data() + size_t(i) * rowBytes);
        const BitmapView band{baseBand.data(), qptrdiff(rowBytes), baseSize.width(), bands.rows(), PixelFormat::Bgr24};
        BlendBitmap24(band, bands.view(), int(placement.x), 0, sliders.transparency);
        for (int i = 0; i < bands.rows(); ++i)
            finishedRow(baseBand.data() + size_t(i) * rowBytes);
        baseRowsRead += bands.rows();
    }
    bands.readRest();
    passRowsUntil(baseSize.height());
}
