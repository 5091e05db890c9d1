#pragma once
// The fade's frames as a preview box shows them: the composed picture at one transparency of the
// sweep, scaled to the box's display copy (ScaleForDisplay) and in the screen's colours. Made on
// any thread, from a copy of the composer, so the window's own composer is free meanwhile.

#include "compositing/previewcomposer.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

class FadeFrames
{
public:
    // displaySize: the display copy's size in device pixels; screenProfile: the colours it is
    // shown in (empty: sRGB).
    FadeFrames(PreviewComposer composer, SliderPositions sliders, double zoomFactor, QSize displaySize,
               QByteArray screenProfile);

    // The frame at that transparency (Format_RGB32 or Format_BGR888); null when the pictures do not
    // overlap. The first call does the costly part. A picture with more pixels than the display copy
    // is composed at full size only once, fully covered (transparency 0): every frame is then that
    // and the base, both scaled down once, blended at the display size. The blend is the same
    // weighting of the same pixels, so the frame differs from scaling that frame's whole picture
    // only by the scaler's rounding. A smaller picture is composed at each frame and scaled, exactly
    // as the box scales it. Throws std::runtime_error when the pictures are too large to compose.
    QImage frameAt(int transparency);

    // Whether frames are blended at the display size (decided by the sizes alone).
    bool blendsAtDisplaySize() const { return m_blendsAtDisplaySize; }

private:
    QImage inScreenColours(QImage frame) const;

    PreviewComposer m_composer;
    SliderPositions m_sliders;
    double m_zoomFactor = 1;
    QSize m_displaySize;
    QByteArray m_screenProfile;
    QByteArray m_pictureProfile;
    bool m_blendsAtDisplaySize = false;
    bool m_prepared = false;
    QImage m_scaledBase;    // Format_BGR888 at the display size...
    QImage m_scaledCovered; // ...and the same of the picture at transparency 0
};
