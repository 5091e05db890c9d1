/*
 * Makes a fade frame for one transparency by one of two routes, fixed at construction by comparing
 * pixel counts. A picture with no more pixels than the display copy is composed at each frame with
 * that transparency and then scaled. Otherwise the first call composes once at transparency 0 and
 * scales that and the base to the display size, and every frame blends those two small copies.
 * Either way the frame ends converted from the picture's profile to the screen's.
 */
#include "compositing/fadeframes.h"

#include "compositing/colourconversion.h"
#include "compositing/displayscaler.h"

#include <utility>

FadeFrames::FadeFrames(PreviewComposer composer, SliderPositions sliders, double zoomFactor, QSize displaySize,
                       QByteArray screenProfile)
    : m_composer(std::move(composer))
    , m_sliders(sliders)
    , m_zoomFactor(zoomFactor)
    , m_displaySize(displaySize)
    , m_screenProfile(std::move(screenProfile))
    , m_pictureProfile(m_composer.baseProfile())
{
    const QSize picture = m_composer.base().size();
    // 4000×3000 (12,000,000) against 800×600 (480,000) blends at the display size; qint64 keeps
    // both products from overflowing int.
    m_blendsAtDisplaySize = qint64(picture.width()) * picture.height() > qint64(displaySize.width()) * displaySize.height();
}

QImage FadeFrames::inScreenColours(QImage frame) const
{
    return ConvertColours(std::move(frame), m_pictureProfile, m_screenProfile);
}

QImage FadeFrames::frameAt(int transparency)
{
    if (m_displaySize.isEmpty())
        return {};
    if (!m_blendsAtDisplaySize) {
        SliderPositions sliders = m_sliders;
        sliders.transparency = transparency;
        const QImage picture = m_composer.compose(sliders, m_zoomFactor);
        return picture.isNull() ? QImage() : inScreenColours(ScaleForDisplay(picture, m_displaySize));
    }
    if (!m_prepared) {
        SliderPositions covered = m_sliders;
        covered.transparency = 0;
        const QImage whole = m_composer.compose(covered, m_zoomFactor);
        if (!whole.isNull()) {
            m_scaledCovered = ScaleForDisplay(whole, m_displaySize).convertToFormat(QImage::Format_BGR888);
            m_scaledBase = ScaleForDisplay(m_composer.base(), m_displaySize).convertToFormat(QImage::Format_BGR888);
        }
        // Only the two small pictures are needed from here on.
        m_composer = PreviewComposer();
        m_prepared = true;
    }
    if (m_scaledCovered.isNull())
        return {};
    // Where the overlay does not fall, the covered picture is the base, and a blend of a pixel
    // with itself is that pixel.
    QImage frame = m_scaledBase.copy();
    // Both copies are 24-bit BGR at the display size, and the blend writes into the base's copy at
    // offset 0, 0.
    const BitmapView target{frame.bits(), frame.bytesPerLine(), frame.width(), frame.height(), PixelFormat::Bgr24};
    const BitmapView overlay{const_cast<uchar *>(m_scaledCovered.constBits()), m_scaledCovered.bytesPerLine(),
                             m_scaledCovered.width(), m_scaledCovered.height(), PixelFormat::Bgr24};
    BlendBitmap24(target, overlay, 0, 0, transparency);
    return inScreenColours(std::move(frame));
}
