#include "compositing/blendkernelreference.h"

#include "compositing/blendwalk.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

bool BlendBitmap24Reference(const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    requireBgr24(base, overlay);

    // Entry i holds floor(t * d / 256) for d = i - 255, taken from the 32-bit product. The product
    // wraps like the 32-bit arithmetic it stands for instead of being undefined for huge t.
    std::int16_t table[511];
    for (int d = -255; d <= 255; ++d) {
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(d));
        table[d + 255] = static_cast<std::int16_t>(product >> 8);
    }

    const std::optional<BlendOverlap> overlap = blendOverlap(base, overlay, x, y);
    if (!overlap)
        return false;
    walkBlendRows(base, overlay, *overlap, [&](uchar *b, const uchar *o, std::ptrdiff_t bytes) {
        for (std::ptrdiff_t i = 0; i < bytes; ++i)
            b[i] = static_cast<uchar>(table[b[i] - o[i] + 255] + o[i]);
    });
    return true;
}
