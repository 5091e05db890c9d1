#include "compositing/blendkernel.h"

#include "compositing/blendkernelisa.h"
#include "compositing/blendkernelreference.h"
#include "compositing/blendrows.h"

#include <algorithm>
#include <stdexcept>

namespace {

using RowBlend = void (*)(unsigned char *, const unsigned char *, std::ptrdiff_t, int);

// For t in 0..255 the table entry plus the overlay byte, o + floor(t * (b - o) / 256), equals
// ((256 - t) * o + t * b) >> 8: a weighted mean that never leaves 0..255, which is what the rows compute.
bool blendRows(RowBlend rowBlend, const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    if (base.format != PixelFormat::Bgr24 || overlay.format != PixelFormat::Bgr24)
        throw std::runtime_error("Bitmaps must be 24 bit");
    // Outside 0..255 the table wraps and the weighted mean no longer holds; nothing passes such a
    // value today, so the table form serves it as it is.
    if (t < 0 || t > 255)
        return BlendBitmap24Reference(base, overlay, x, y, t);

    const qint64 left = std::max<qint64>(x, 0);
    const qint64 top = std::max<qint64>(y, 0);
    const qint64 right = std::min<qint64>(qint64(x) + overlay.width - 1, qint64(base.width) - 1);
    const qint64 bottom = std::min<qint64>(qint64(y) + overlay.height - 1, qint64(base.height) - 1);
    // Inclusive corners under the exclusive empty test: one pixel wide or tall counts as empty.
    if (left >= right || top >= bottom)
        return false;

    // The same walk as the table form, guards included, with a whole row run handed to rowBlend.
    const qptrdiff baseEnd = qptrdiff(base.height) * base.rowStep;
    const qptrdiff overlayEnd = qptrdiff(overlay.height) * overlay.rowStep;
    const std::ptrdiff_t runBytes = 3 * (right - left + 1);
    const qptrdiff runStart = 3 * left;
    qptrdiff baseRow = 0;
    qptrdiff overlayRow = 0;
    qint64 r = 0;
    do {
        if (r >= top) {
            rowBlend(base.row0 + baseRow + runStart, overlay.row0 + overlayRow, runBytes, t);
            overlayRow += overlay.rowStep;
        }
        ++r;
        baseRow += base.rowStep;
    } while (r <= bottom && baseRow != baseEnd && overlayRow != overlayEnd);
    return true;
}

bool cpuHasAvx2()
{
#ifdef ZENTROVA_KERNEL_X86
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// The one place that knows which row blends this build has.
RowBlend rowBlendFor(BlendIsa isa)
{
    switch (isa) {
    case BlendIsa::Portable:
        return blendRowPortable;
#ifdef ZENTROVA_KERNEL_X86
    case BlendIsa::Sse2:
        return blendRowSse2;
    case BlendIsa::Avx2:
        return cpuHasAvx2() ? blendRowAvx2 : nullptr;
#else
    case BlendIsa::Sse2:
    case BlendIsa::Avx2:
        break;
#endif
    }
    return nullptr;
}

RowBlend bestRowBlend()
{
    static const RowBlend best = [] {
        for (BlendIsa isa : {BlendIsa::Avx2, BlendIsa::Sse2})
            if (RowBlend rows = rowBlendFor(isa))
                return rows;
        return rowBlendFor(BlendIsa::Portable);
    }();
    return best;
}

} // namespace

void blendRowPortable(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t)
{
    for (std::ptrdiff_t i = 0; i < bytes; ++i)
        base[i] = static_cast<unsigned char>(((256 - t) * overlay[i] + t * base[i]) >> 8);
}

bool blendIsaAvailable(BlendIsa isa)
{
    return rowBlendFor(isa) != nullptr;
}

bool blendBitmap24Using(BlendIsa isa, const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    const RowBlend rows = rowBlendFor(isa);
    if (!rows)
        throw std::runtime_error("This blend path is not available on this processor");
    return blendRows(rows, base, overlay, x, y, t);
}

bool BlendBitmap24(const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    return blendRows(bestRowBlend(), base, overlay, x, y, t);
}
