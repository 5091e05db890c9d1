#include "compositing/blendkernel.h"

#include <algorithm>
#include <stdexcept>

bool BlendBitmap24(const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    if (base.format != PixelFormat::Bgr24 || overlay.format != PixelFormat::Bgr24)
        throw std::runtime_error("Bitmaps must be 24 bit");
    qint16 table[511];
    for (int i = 0; i < 511; ++i)
        table[i] = qint16((t * (i - 255)) >> 8);
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + overlay.width - 1, base.width - 1);
    const int bottom = std::min(y + overlay.height - 1, base.height - 1);
    if (left >= right || top >= bottom)
        return false;
    uchar *baseRow = base.row0;
    const uchar *overlayRow = overlay.row0;
    for (int r = 0; r <= bottom; ++r, baseRow += base.rowStep) {
        if (r < top)
            continue;
        for (int c = left; c <= right; ++c) {
            uchar *b = baseRow + 3 * c;
            const uchar *o = overlayRow + 3 * (c - left);
            for (int k = 0; k < 3; ++k)
                b[k] = uchar(table[b[k] - o[k] + 255] + o[k]);
        }
        overlayRow += overlay.rowStep;
    }
    return true;
}
