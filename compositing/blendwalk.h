#pragma once
// The overlap and row walk that every form of the blend kernel shares: which base rows and columns
// the overlay covers, and the walk over them by adding each bitmap's signed row step.

#include "compositing/blendkernel.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>

struct BlendOverlap {
    qint64 left, top, right, bottom; // inclusive corners on the base
};

inline void requireBgr24(const BitmapView &base, const BitmapView &overlay)
{
    if (base.format != PixelFormat::Bgr24 || overlay.format != PixelFormat::Bgr24)
        throw std::runtime_error("Bitmaps must be 24 bit");
}

// Corners are inclusive, 64-bit so that offsets near the int limits cannot overflow. The empty test
// is that of exclusive rectangles applied to inclusive corners: an overlap one pixel wide or tall
// counts as empty, as it always has.
inline std::optional<BlendOverlap> blendOverlap(const BitmapView &base, const BitmapView &overlay, int x, int y)
{
    const BlendOverlap o{std::max<qint64>(x, 0), std::max<qint64>(y, 0),
                         std::min<qint64>(qint64(x) + overlay.width - 1, qint64(base.width) - 1),
                         std::min<qint64>(qint64(y) + overlay.height - 1, qint64(base.height) - 1)};
    if (o.left >= o.right || o.top >= o.bottom)
        return std::nullopt;
    return o;
}

// Calls blendRow(first covered base byte, first overlay byte, bytes in the run) for every covered
// row. Rows above the overlap are passed over without moving through the overlay; the overlay row
// advances once per blended row from its row 0. Rows are kept as byte offsets from row 0 so that
// the end marker of a bottom-up bitmap, which lies before its first byte, is never formed as a
// pointer; the two end tests are guards that never stop the walk early within the overlap.
template<typename RowBlend>
void walkBlendRows(const BitmapView &base, const BitmapView &overlay, const BlendOverlap &o, RowBlend blendRow)
{
    const qptrdiff baseEnd = qptrdiff(base.height) * base.rowStep;
    const qptrdiff overlayEnd = qptrdiff(overlay.height) * overlay.rowStep;
    const std::ptrdiff_t runBytes = 3 * (o.right - o.left + 1);
    const qptrdiff runStart = 3 * o.left;
    qptrdiff baseRow = 0;
    qptrdiff overlayRow = 0;
    qint64 r = 0;
    do {
        if (r >= o.top) {
            blendRow(base.row0 + baseRow + runStart, overlay.row0 + overlayRow, runBytes);
            overlayRow += overlay.rowStep;
        }
        ++r;
        baseRow += base.rowStep;
    } while (r <= o.bottom && baseRow != baseEnd && overlayRow != overlayEnd);
}
