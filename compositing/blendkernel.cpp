/*
 * Routes the public 24-bit blends to the portable, SSE2 or AVX2 row functions and drives them over
 * the covered area. bestRowBlends picks a matched pair once per process, preferring AVX2, then
 * SSE2, then portable. The pinned entry points take a named set and throw when it is absent. Both
 * blend forms check formats first, find the overlap with blendOverlap, then let walkBlendRows hand
 * each covered run to the chosen row function. A t outside 0..255 goes to the table-based
 * reference for the plain blend and is rejected when keeping alpha.
 */
#include "compositing/blendkernel.h"

#include "compositing/blendkernelisa.h"
#include "compositing/blendkernelreference.h"
#include "compositing/blendrows.h"
#include "compositing/blendwalk.h"

#include <algorithm>
#include <stdexcept>

namespace {

using RowBlend = void (*)(unsigned char *, const unsigned char *, std::ptrdiff_t, int);
using KeepAlphaRowBlend = void (*)(unsigned char *, const unsigned char *, const unsigned char *, std::ptrdiff_t, int);

// A matched pair from one instruction set; rowBlendsFor fills both pointers or neither, and a null
// plain pointer marks a set that this build or processor cannot run.
struct RowBlends {
    RowBlend plain = nullptr;
    KeepAlphaRowBlend keepAlpha = nullptr;
};

// For t in 0..255 the table entry plus the overlay byte, o + floor(t * (b - o) / 256), equals
// ((256 - t) * o + t * b) >> 8: a weighted mean that never leaves 0..255, which is what the rows compute.
bool blendRows(RowBlend rowBlend, const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    // The format check runs before t or the overlap are looked at, so a wrong format throws even
    // where nothing would be blended.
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

bool blendRowsKeepingAlpha(KeepAlphaRowBlend rowBlend, const BitmapView &base, const BitmapView &overlay,
                           const BitmapView &alpha, int x, int y, int t)
{
    requireBgr24(base, overlay);
    // The alpha is read through the overlay's row offsets, so only identical width, height and row
    // step keep every alpha run inside its own bitmap.
    if (alpha.format != PixelFormat::Bgr24 || alpha.width != overlay.width || alpha.height != overlay.height
        || alpha.rowStep != overlay.rowStep)
        throw std::invalid_argument("The overlay's alpha must have the overlay's size and layout");
    if (t < 0 || t > 255)
        throw std::invalid_argument("Transparency outside 0..255 cannot keep the overlay's alpha");

    const std::optional<BlendOverlap> overlap = blendOverlap(base, overlay, x, y);
    if (!overlap)
        return false;
    walkBlendRows(base, overlay, *overlap, [&](uchar *baseRun, const uchar *overlayRun, std::ptrdiff_t bytes) {
        // The alpha has the overlay's layout, so its run lies as far from its row 0 as the overlay's.
        rowBlend(baseRun, overlayRun, alpha.row0 + (overlayRun - overlay.row0), bytes, t);
    });
    return true;
}

bool cpuHasAvx2()
{
#ifdef ZENTROVA_KERNEL_X86
    // The processor is asked once; the function-local static is initialised on the first call, and
    // that initialisation is thread-safe.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// The one place that knows which row blends this build has.
RowBlends rowBlendsFor(BlendIsa isa)
{
    switch (isa) {
    case BlendIsa::Portable:
        return {blendRowPortable, blendRowKeepAlphaPortable};
#ifdef ZENTROVA_KERNEL_X86
    case BlendIsa::Sse2:
        return {blendRowSse2, blendRowKeepAlphaSse2};
    case BlendIsa::Avx2:
        // Only AVX2 is checked at run time; SSE2 is taken as present in any x86 build of this
        // kernel.
        return cpuHasAvx2() ? RowBlends{blendRowAvx2, blendRowKeepAlphaAvx2} : RowBlends{};
#else
    case BlendIsa::Sse2:
    case BlendIsa::Avx2:
        break;
#endif
    }
    return {};
}

const RowBlends &bestRowBlends()
{
    // Chosen on first use and kept for the process; the portable rows always exist, so the result
    // is never empty.
    static const RowBlends best = [] {
        for (BlendIsa isa : {BlendIsa::Avx2, BlendIsa::Sse2})
            if (RowBlends rows = rowBlendsFor(isa); rows.plain)
                return rows;
        return rowBlendsFor(BlendIsa::Portable);
    }();
    return best;
}

RowBlends availableRowBlends(BlendIsa isa)
{
    const RowBlends rows = rowBlendsFor(isa);
    if (!rows.plain)
        throw std::runtime_error("This blend path is not available on this processor");
    return rows;
}

} // namespace

void blendRowPortable(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t)
{
    // t weighs the base and 256 - t the overlay: for t = 64, overlay 200 and base 100, (192 * 200
    // + 64 * 100) >> 8 = 44800 >> 8 = 175, while t = 0 copies the overlay.
    for (std::ptrdiff_t i = 0; i < bytes; ++i)
        base[i] = static_cast<unsigned char>(((256 - t) * overlay[i] + t * base[i]) >> 8);
}

void blendRowKeepAlphaPortable(unsigned char *base, const unsigned char *overlay, const unsigned char *alpha,
                               std::ptrdiff_t bytes, int t)
{
    for (std::ptrdiff_t i = 0; i < bytes; ++i) {
        // For t = 0 and alpha 128, (256 * 128 + 127) / 255 = 32895 / 255 = 129, so the overlay
        // takes 129/256; alpha 255 gives 65407 / 255 = 256.
        const int w = ((256 - t) * alpha[i] + 127) / 255;
        base[i] = static_cast<unsigned char>(((256 - w) * base[i] + w * overlay[i]) >> 8);
    }
}

bool blendIsaAvailable(BlendIsa isa)
{
    // Availability comes from the same switch that hands out the rows, so this answer cannot
    // disagree with blendBitmap24Using.
    return rowBlendsFor(isa).plain != nullptr;
}

bool blendBitmap24Using(BlendIsa isa, const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    // availableRowBlends throws before any format or overlap check, so an absent path fails even
    // for views that would blend nothing.
    return blendRows(availableRowBlends(isa).plain, base, overlay, x, y, t);
}

bool blendBitmap24KeepAlphaUsing(BlendIsa isa, const BitmapView &base, const BitmapView &overlay,
                                 const BitmapView &overlayAlpha, int x, int y, int t)
{
    return blendRowsKeepingAlpha(availableRowBlends(isa).keepAlpha, base, overlay, overlayAlpha, x, y, t);
}

bool BlendBitmap24(const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    return blendRows(bestRowBlends().plain, base, overlay, x, y, t);
}

bool BlendBitmap24KeepAlpha(const BitmapView &base, const BitmapView &overlay, const BitmapView &overlayAlpha, int x,
                            int y, int t)
{
    return blendRowsKeepingAlpha(bestRowBlends().keepAlpha, base, overlay, overlayAlpha, x, y, t);
}
