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
