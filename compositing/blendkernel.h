#pragma once
// Lays one 24-bit picture over another at a pixel offset and mixes the covered pixels in place.
#include <QtGlobal>
enum class PixelFormat { Bgr24, Other };   // Bgr24: three bytes per pixel, blue, green, red
struct BitmapView {
    uchar *row0 = nullptr;       // first byte of the top row
    qptrdiff rowStep = 0;        // signed distance in bytes from row 0 to row 1
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Bgr24;
};
// Throws std::runtime_error("Bitmaps must be 24 bit") before touching anything when either view is not
// Bgr24; returns false (base unchanged) when the overlap counts as empty; true after blending.
bool BlendBitmap24(const BitmapView &base, const BitmapView &overlay, int x, int y, int t);

// BlendBitmap24 with the overlay's own transparency kept. overlayAlpha has the overlay's size and
// row step and holds each overlay pixel's alpha in all three of its bytes; an overlay pixel of alpha
// a then takes (256 - t) * a / 255 of the mix instead of (256 - t), rounded to whole 256ths (the exact
// rule is written beside the row blends). Where every alpha is 255 the pixels are BlendBitmap24's.
// Throws std::invalid_argument for an alpha view that does not match the overlay or a t outside
// 0..255, after the format check of BlendBitmap24 and before touching anything.
bool BlendBitmap24KeepAlpha(const BitmapView &base, const BitmapView &overlay, const BitmapView &overlayAlpha, int x,
                            int y, int t);
