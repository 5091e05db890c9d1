#include "compositing/blendrows.h"

#include <emmintrin.h>

namespace {

// Works on the even and the odd bytes of each 16-bit lane separately, which saves unpacking and
// packing: each weighted sum is at most 256 * 255 and so fits the lane. The even result is the
// sum's high byte moved down, the odd result is already in place in the high byte.
inline __m128i mix(__m128i b, __m128i o, __m128i baseWeight, __m128i overlayWeight)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i even = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(b, lowBytes), baseWeight),
                                       _mm_mullo_epi16(_mm_and_si128(o, lowBytes), overlayWeight));
    const __m128i odd = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(b, 8), baseWeight),
                                      _mm_mullo_epi16(_mm_srli_epi16(o, 8), overlayWeight));
    return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_andnot_si128(lowBytes, odd));
}

} // namespace

void blendRowSse2(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t)
{
    constexpr std::ptrdiff_t width = 16;
    if (bytes < width) {
        blendRowPortable(base, overlay, bytes, t);
        return;
    }
    const __m128i baseWeight = _mm_set1_epi16(static_cast<short>(t));
    const __m128i overlayWeight = _mm_set1_epi16(static_cast<short>(256 - t));

    // The last block is mixed from the untouched bytes first and stored last, so the loop needs no
    // scalar tail and never writes past the run: where it overlaps that block it writes the same values.
    const std::ptrdiff_t lastAt = bytes - width;
    const __m128i last = mix(_mm_loadu_si128(reinterpret_cast<const __m128i *>(base + lastAt)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(overlay + lastAt)),
                             baseWeight, overlayWeight);
    for (std::ptrdiff_t i = 0; i < lastAt; i += width) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + i));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i *>(overlay + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(base + i), mix(b, o, baseWeight, overlayWeight));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(base + lastAt), last);
}
