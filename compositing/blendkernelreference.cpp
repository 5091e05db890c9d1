#include "compositing/blendkernelreference.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

bool BlendBitmap24Reference(const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    if (base.format != PixelFormat::Bgr24 || overlay.format != PixelFormat::Bgr24)
        throw std::runtime_error("Bitmaps must be 24 bit");

    // Entry i holds floor(t * d / 256) for d = i - 255, taken from the 32-bit product. The product
    // wraps like the 32-bit arithmetic it stands for instead of being undefined for huge t.
    std::int16_t table[511];
    for (int d = -255; d <= 255; ++d) {
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(d));
        table[d + 255] = static_cast<std::int16_t>(product >> 8);
    }

    // Corners are inclusive; 64-bit so that offsets near the int limits cannot overflow.
    const qint64 left = std::max<qint64>(x, 0);
    const qint64 top = std::max<qint64>(y, 0);
    const qint64 right = std::min<qint64>(qint64(x) + overlay.width - 1, qint64(base.width) - 1);
    const qint64 bottom = std::min<qint64>(qint64(y) + overlay.height - 1, qint64(base.height) - 1);
    // The empty test of exclusive rectangles on inclusive corners: a one-pixel-wide or -tall overlap
    // counts as empty, as it always has.
    if (left >= right || top >= bottom)
        return false;

    // Rows are kept as byte offsets from row 0 so that the end marker of a bottom-up bitmap, which
    // lies before its first byte, is never formed as a pointer.
    const qptrdiff baseEnd = qptrdiff(base.height) * base.rowStep;
    const qptrdiff overlayEnd = qptrdiff(overlay.height) * overlay.rowStep;
    qptrdiff baseRow = 0;
    qptrdiff overlayRow = 0;
    qint64 r = 0;
    do {
        if (r >= top && r <= bottom) {
            uchar *b = base.row0 + baseRow;
            const uchar *o = overlay.row0 + overlayRow;
            for (qint64 c = left; c <= right; ++c) {
                uchar *bp = b + 3 * c;
                const uchar *op = o + 3 * (c - left);
                for (int k = 0; k < 3; ++k)
                    bp[k] = static_cast<uchar>(table[bp[k] - op[k] + 255] + op[k]);
            }
            overlayRow += overlay.rowStep;
        }
        ++r;
        baseRow += base.rowStep;
    } while (r <= bottom && baseRow != baseEnd && overlayRow != overlayEnd);
    return true;
}
