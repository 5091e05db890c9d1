#pragma once
// The preview: the overlay laid over the base with the four slider values. The preview, the picture
// export and every video frame come out of compose(), so what is shown is what is saved.

#include "compositing/blendkernel.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class PictureRowSource;

struct SliderPositions {
    int transparency = 125; // 0..250, the base's weight in 256ths
    int zoom = 100;         // 1..1000 percent (the composition itself uses the zoom factor)
    int x = 0;              // 0..99 percent of the base width
    int y = 0;              // 0..99 percent of the base height
};

// A picture in the form the composer keeps it. Making that form is the costly part of setBase and
// setOverlay; made beforehand, on any thread, it is handed over for nothing.
struct ComposerPicture {
    static ComposerPicture forBase(QImage picture, QByteArray iccProfile = {});
    static ComposerPicture forOverlay(QImage picture, bool keepOverlayAlpha, QByteArray iccProfile = {});

    QImage source;           // an overlay as loaded, when it has an alpha channel
    QImage colour;           // flattened over white, or only the colours when the alpha is kept
    QImage alpha;            // the kept alpha; null otherwise
    bool keepsAlpha = false; // made for this setting of setKeepOverlayAlpha
    QByteArray iccProfile;   // the colours of source and colour; empty: sRGB
};

class PreviewComposer
{
public:
    // The pictures as loaded; each is flattened over white into 24 bits once, here (the overlay
    // only while its transparency is not kept). A picture handed over with std::move and held
    // nowhere else is converted in its own memory. iccProfile names the picture's colours (empty:
    // sRGB): the blend happens in the base's colours, so an overlay in other colours is converted
    // into them (ConvertColours) before it is blended, and again when the base changes.
    void setBase(QImage picture, const QByteArray &iccProfile = {});
    void setOverlay(QImage picture, const QByteArray &iccProfile = {});
    // The same, made beforehand. An overlay made for the other setting of setKeepOverlayAlpha is
    // made again here.
    void setBase(ComposerPicture picture);
    void setOverlay(ComposerPicture picture);

    // The colours of base() and of every composed picture: the base's profile, empty for sRGB.
    const QByteArray &baseProfile() const { return m_baseProfile; }

    // Whether the overlay's own transparency takes part in the blend (BlendBitmap24KeepAlpha)
    // instead of the overlay being drawn over white first. Off by default; an overlay without
    // transparent pixels blends the same either way.
    void setKeepOverlayAlpha(bool keep);
    bool keepsOverlayAlpha() const { return m_keepOverlayAlpha; }

    const QImage &base() const { return m_base; }
    const QImage &overlay() const { return m_overlay; }

    // The blended base (Format_BGR888, base size), or a null image when the two do not overlap.
    // Throws std::runtime_error when a picture is missing or too large to compose. Drop the previous
    // result before asking for the next one and its buffer is reused instead of allocated anew.
    QImage compose(const SliderPositions &sliders, double zoomFactor) const;

    // The same picture as compose(), for a caller that needs nothing more: the base itself is
    // blended instead of a copy, only the visible part of the overlay is stretched, and the
    // composer lets go of both pictures. Composing again needs new ones.
    QImage takeComposed(const SliderPositions &sliders, double zoomFactor);

    // takeComposed() with an overlay that is never whole in memory: each row is blended as it is
    // read. The base must be set; a set overlay is dropped. The rows must be in the base's colours
    // (ColourConvertedRows). The result is takeComposed()'s with that overlay set (it has no
    // transparency). Errors from reading pass on.
    QImage takeComposedFromRows(PictureRowSource &overlay, const SliderPositions &sliders, double zoomFactor);

    // takeComposedFromRows() with the base never whole either: its rows are read band by band,
    // blended with the overlay's as they arrive, and each finished row (3 × base width bytes, blue,
    // green, red) goes to finishedRow, from the top, before the next band is read. The overlay's
    // rows must be in the base's colours. Throws std::runtime_error with noPreviewMessage() before
    // reading any row when the two do not overlap enough; errors from reading and from
    // finishedRow pass on.
    static void composeRows(PictureRowSource &base, PictureRowSource &overlay, const SliderPositions &sliders, double zoomFactor,
                            const std::function<void(const uchar *)> &finishedRow);

    // Why compose() gives no picture for pictures of these sizes at these settings, as the message
    // "There is no preview to export: …" with the true reason: the two must overlap by at least
    // 2 × 2 pixels (one row or column counts as none), which a picture, or the scaled overlay, of
    // a single row or column never does. Empty when there is a picture.
    static QString noPreviewMessage(QSize base, QSize overlay, const SliderPositions &sliders, double zoomFactor);

private:
    // Where the scaled overlay (width × height) falls on the base, and how much of it shows.
    struct Placement {
        qint64 width = 0;
        qint64 height = 0;
        qint64 x = 0;
        qint64 y = 0;
        qint64 visibleWidth = 0;
        qint64 visibleHeight = 0;
    };
    static Placement place(QSize base, QSize overlay, const SliderPositions &sliders, double zoomFactor);
    QImage blendTarget() const;
    void stretchOverlay(qint64 width, qint64 height) const;

    // Brings m_overlay into the base's colours.
    void matchOverlayToBase();

    QImage m_base;
    QByteArray m_baseProfile;
    // The overlay as loaded, kept when it has an alpha channel, to take it apart again when the
    // option changes.
    QImage m_overlaySource;
    QByteArray m_overlayProfile;
    bool m_keepOverlayAlpha = false;
    // The overlay in the base's colours, ready to blend...
    QImage m_overlay;
    QByteArray m_overlayColours; // the colours m_overlay's pixels are in now
    // ...and, while that is a conversion, the same in the overlay's own colours.
    QImage m_overlayOwnColours;
    QImage m_overlayAlpha; // null unless the overlay's transparency is kept and it has some
    // Kept between compositions because no slider but the zoom can change them: the stretched
    // overlay, cut to the base's size, for one scaled size...
    mutable QImage m_stretched;
    mutable QImage m_stretchedAlpha;
    mutable qint64 m_stretchedWidth = 0;
    mutable qint64 m_stretchedHeight = 0;
    // ...and the last preview, whose buffer is written again once nobody else holds it. While a
    // caller still holds it (a video sweep hands each frame on while the next is made), the one
    // before it is kept for that; it is let go as soon as the last one is free again.
    mutable QImage m_lastPreview;
    mutable QImage m_previousPreview;
};

// A picture flattened over white into 24 bits (Format_BGR888); throws when it cannot be allocated.
QImage FlattenOverWhite(QImage picture);
// One row of width pixels in format (bytes long) as FlattenOverWhite makes it, into bgr.
void FlattenRowOverWhite(const uchar *row, int width, qsizetype bytes, QImage::Format format, uchar *bgr);

// Nearest-neighbour stretch of source to width × height, producing only the columns and rows from
// (left, top) of size clipWidth × clipHeight: exactly those pixels of the whole stretched picture.
QImage StretchNearestClipped(const QImage &source, int width, int height, int left, int top, int clipWidth, int clipHeight);
