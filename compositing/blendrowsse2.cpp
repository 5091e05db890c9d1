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

// The overlay's weight of each 16-bit lane's alpha: ((256 - t) * a + 127) / 255. The sum stays below
// 65408, and for every 16-bit x, x / 255 is (x * 0x8081) >> 23: the high half of the product, shifted.
inline __m128i overlayWeight(__m128i alpha, __m128i overlayShare)
{
    const __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(alpha, overlayShare), _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_mulhi_epu16(scaled, _mm_set1_epi16(short(0x8081))), 7);
}

// mix() with a weight per byte: 256 - w for the base, w for the overlay, at most 256 * 255 in a lane.
inline __m128i mixKeepAlpha(__m128i b, __m128i o, __m128i a, __m128i overlayShare)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i whole = _mm_set1_epi16(256);
    const __m128i evenWeight = overlayWeight(_mm_and_si128(a, lowBytes), overlayShare);
    const __m128i oddWeight = overlayWeight(_mm_srli_epi16(a, 8), overlayShare);
    const __m128i even = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(b, lowBytes), _mm_sub_epi16(whole, evenWeight)),
                                       _mm_mullo_epi16(_mm_and_si128(o, lowBytes), evenWeight));
    const __m128i odd = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(b, 8), _mm_sub_epi16(whole, oddWeight)),
                                      _mm_mullo_epi16(_mm_srli_epi16(o, 8), oddWeight));
    return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_andnot_si128(lowBytes, odd));
}

inline __m128i load(const unsigned char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); }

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

void blendRowKeepAlphaSse2(unsigned char *base, const unsigned char *overlay, const unsigned char *alpha,
                           std::ptrdiff_t bytes, int t)
{
    constexpr std::ptrdiff_t width = 16;
    if (bytes < width) {
        blendRowKeepAlphaPortable(base, overlay, alpha, bytes, t);
        return;
    }
    const __m128i overlayShare = _mm_set1_epi16(static_cast<short>(256 - t));
    // Last block first, as in the run without alpha.
    const std::ptrdiff_t lastAt = bytes - width;
    const __m128i last = mixKeepAlpha(load(base + lastAt), load(overlay + lastAt), load(alpha + lastAt), overlayShare);
    for (std::ptrdiff_t i = 0; i < lastAt; i += width)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(base + i),
                         mixKeepAlpha(load(base + i), load(overlay + i), load(alpha + i), overlayShare));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(base + lastAt), last);
}
