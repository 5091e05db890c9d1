#include "compositing/blendkernel.h"

#include "compositing/blendkernelisa.h"
#include "compositing/blendkernelreference.h"
#include "compositing/blendrows.h"
#include "compositing/blendwalk.h"

#include <algorithm>
#include <stdexcept>

namespace {

using RowBlend = void (*)(unsigned char *, const unsigned char *, std::ptrdiff_t, int);

// For t in 0..255 the table entry plus the overlay byte, o + floor(t * (b - o) / 256), equals
// ((256 - t) * o + t * b) >> 8: a weighted mean that never leaves 0..255, which is what the rows compute.
bool blendRows(RowBlend rowBlend, const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    requireBgr24(base, overlay);
    // Outside 0..255 the table wraps and the weighted mean no longer holds; nothing passes such a
    // value today, so the table form serves it as it is.
    if (t < 0 || t > 255)
        return BlendBitmap24Reference(base, overlay, x, y, t);

    const std::optional<BlendOverlap> overlap = blendOverlap(base, overlay, x, y);
    if (!overlap)
        return false;
    walkBlendRows(base, overlay, *overlap, [&](uchar *baseRun, const uchar *overlayRun, std::ptrdiff_t bytes) {
        rowBlend(baseRun, overlayRun, bytes, t);
    });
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
