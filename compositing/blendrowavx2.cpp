#include "compositing/blendrows.h"

#include <cstdint>
#include <immintrin.h>

namespace {

// The same even/odd scheme as the SSE2 row, on 32 bytes at a time.
inline __m256i mix(__m256i b, __m256i o, __m256i baseWeight, __m256i overlayWeight)
{
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(b, lowBytes), baseWeight),
                                          _mm256_mullo_epi16(_mm256_and_si256(o, lowBytes), overlayWeight));
    const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(b, 8), baseWeight),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(o, 8), overlayWeight));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(lowBytes, odd));
}

// The SSE2 row's weights and per-byte mix, on 32 bytes at a time.
inline __m256i overlayWeight(__m256i alpha, __m256i overlayShare)
{
    const __m256i scaled = _mm256_add_epi16(_mm256_mullo_epi16(alpha, overlayShare), _mm256_set1_epi16(127));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(scaled, _mm256_set1_epi16(short(0x8081))), 7);
}

inline __m256i mixKeepAlpha(__m256i b, __m256i o, __m256i a, __m256i overlayShare)
{
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i whole = _mm256_set1_epi16(256);
    const __m256i evenWeight = overlayWeight(_mm256_and_si256(a, lowBytes), overlayShare);
    const __m256i oddWeight = overlayWeight(_mm256_srli_epi16(a, 8), overlayShare);
    const __m256i even = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_and_si256(b, lowBytes), _mm256_sub_epi16(whole, evenWeight)),
        _mm256_mullo_epi16(_mm256_and_si256(o, lowBytes), evenWeight));
    const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(b, 8), _mm256_sub_epi16(whole, oddWeight)),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(o, 8), oddWeight));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(lowBytes, odd));
}

inline __m256i load(const unsigned char *at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)); }

} // namespace

void blendRowAvx2(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t)
{
    constexpr std::ptrdiff_t width = 32;
    if (bytes < width) {
        blendRowSse2(base, overlay, bytes, t);
        return;
    }
    const __m256i baseWeight = _mm256_set1_epi16(static_cast<short>(t));
    const __m256i overlayWeight = _mm256_set1_epi16(static_cast<short>(256 - t));

    // First and last block are mixed from the untouched bytes up front and stored at the end (see the
    // SSE2 row); in between the base is walked on 32-byte boundaries, which keeps loads and stores
    // from straddling cache lines and measurably helps on large pictures.
    const std::ptrdiff_t lastAt = bytes - width;
    const __m256i last = mix(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + lastAt)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(overlay + lastAt)),
                             baseWeight, overlayWeight);
    const __m256i first = mix(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(base)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i *>(overlay)),
                              baseWeight, overlayWeight);
    std::ptrdiff_t i = std::ptrdiff_t(-reinterpret_cast<std::uintptr_t>(base) & (width - 1)); // to the next boundary
    for (; i < lastAt; i += width) {
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i *>(base + i));
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(overlay + i));
        _mm256_store_si256(reinterpret_cast<__m256i *>(base + i), mix(b, o, baseWeight, overlayWeight));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(base), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(base + lastAt), last);
}

void blendRowKeepAlphaAvx2(unsigned char *base, const unsigned char *overlay, const unsigned char *alpha,
                           std::ptrdiff_t bytes, int t)
{
    constexpr std::ptrdiff_t width = 32;
    if (bytes < width) {
        blendRowKeepAlphaSse2(base, overlay, alpha, bytes, t);
        return;
    }
    const __m256i overlayShare = _mm256_set1_epi16(static_cast<short>(256 - t));
    // First and last block up front, aligned stores to the base in between, as in the run above.
    const std::ptrdiff_t lastAt = bytes - width;
    const __m256i last = mixKeepAlpha(load(base + lastAt), load(overlay + lastAt), load(alpha + lastAt), overlayShare);
    const __m256i first = mixKeepAlpha(load(base), load(overlay), load(alpha), overlayShare);
    std::ptrdiff_t i = std::ptrdiff_t(-reinterpret_cast<std::uintptr_t>(base) & (width - 1));
    for (; i < lastAt; i += width) {
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i *>(base + i));
        _mm256_store_si256(reinterpret_cast<__m256i *>(base + i), mixKeepAlpha(b, load(overlay + i), load(alpha + i), overlayShare));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(base), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(base + lastAt), last);
}
