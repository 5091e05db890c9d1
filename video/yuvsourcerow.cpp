#include "video/yuvsourcerow.h"

#include <immintrin.h>

#include <cstdint>

namespace {

// The conversion library's fixed-point BT.601 weights for studio range, in 1/32768, and what it
// adds before shifting: 16 (luma) and 128 (chroma) plus half of its first rounding step.
constexpr int lumaFromRed = 8414, lumaFromGreen = 16519, lumaFromBlue = 3208;
constexpr int blueFromRed = -4865, blueFromGreen = -9528, blueFromBlue = 14392;
constexpr int redFromRed = 14392, redFromGreen = -12061, redFromBlue = -2332;
constexpr int lumaOffset = (16 << 15) + (1 << 8);
constexpr int chromaOffset = (256 << 15) + (1 << 9);   // for the sum of two pixels

// Luma goes through the library at 14 bits, is doubled to 15 and rounded to 8.
uchar luma(int blue, int green, int red)
{
    const int value = (lumaFromRed * red + lumaFromGreen * green + lumaFromBlue * blue + lumaOffset) >> 9;
    return uchar((value + 32) >> 6);
}

// Chroma at 14 bits from the sums of two pixels' channels, doubled to 15.
short blueChroma(int blue, int green, int red)
{
    return short(2 * ((blueFromRed * red + blueFromGreen * green + blueFromBlue * blue + chromaOffset) >> 10));
}

short redChroma(int blue, int green, int red)
{
    return short(2 * ((redFromRed * red + redFromGreen * green + redFromBlue * blue + chromaOffset) >> 10));
}

// Pixels from `from` (even) to the end of the row.
void portableRowFrom(int from, const uchar *bgr, uchar *lumaRow, short *blue, short *red, int width)
{
    if (lumaRow) {
        for (int x = from; x < width; ++x)
            lumaRow[x] = luma(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]);
    }
    for (int x = from; x < width; x += 2) {
        const uchar *pixel = bgr + 3 * x;
        const bool paired = x + 1 < width;
        const int b = pixel[0] + (paired ? pixel[3] : 0);
        const int g = pixel[1] + (paired ? pixel[4] : 0);
        const int r = pixel[2] + (paired ? pixel[5] : 0);
        blue[x / 2] = blueChroma(b, g, r);
        red[x / 2] = redChroma(b, g, r);
    }
}

void portableRow(const uchar *bgr, uchar *lumaRow, short *blue, short *red, int width)
{
    portableRowFrom(0, bgr, lumaRow, blue, red, width);
}

#define AVX2 __attribute__((target("avx2"), always_inline)) inline

// One channel of sixteen pixels, gathered from the three vectors that hold them, at 16 bits.
AVX2 __m256i channel(__m128i in0, __m128i in1, __m128i in2, __m128i from0, __m128i from1, __m128i from2)
{
    return _mm256_cvtepu8_epi16(_mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in0, from0), _mm_shuffle_epi8(in1, from1)),
                                             _mm_shuffle_epi8(in2, from2)));
}

// Eight pixels' luma from their red and green, and blue and zero, side by side.
AVX2 __m256i lumaOf(__m256i redGreen, __m256i blueZero)
{
    const __m256i redGreenToLuma = _mm256_set1_epi32(int(uint32_t(uint16_t(lumaFromRed)) | (uint32_t(uint16_t(lumaFromGreen)) << 16)));
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(redGreen, redGreenToLuma),
                                                          _mm256_madd_epi16(blueZero, _mm256_set1_epi32(lumaFromBlue))),
                                         _mm256_set1_epi32(lumaOffset));
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_srai_epi32(sum, 9), _mm256_set1_epi32(32)), 6);
}

// Eight pairs' chroma: each multiply-add weighs a pair's two pixels alike, which sums them.
AVX2 __m256i chromaOf(__m256i b, __m256i g, __m256i r, short fromRed, short fromGreen, short fromBlue)
{
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(r, _mm256_set1_epi16(fromRed)), _mm256_madd_epi16(g, _mm256_set1_epi16(fromGreen))),
        _mm256_add_epi32(_mm256_madd_epi16(b, _mm256_set1_epi16(fromBlue)), _mm256_set1_epi32(chromaOffset)));
    return _mm256_slli_epi32(_mm256_srai_epi32(sum, 10), 1);
}

// Sixteen pixels at a time: their channels parted with byte shuffles, widened to 16 bits, then
// weighted by multiply-add; the rest of the row as the portable code does it.
__attribute__((target("avx2"))) void avx2Row(const uchar *bgr, uchar *lumaRow, short *blue, short *red, int width)
{
    const __m128i blueFrom0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i blueFrom1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i blueFrom2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i greenFrom0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i greenFrom1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i greenFrom2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i redFrom0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i redFrom1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i redFrom2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    const __m256i zero = _mm256_setzero_si256();

    const int whole = width / 16 * 16;
    for (int x = 0; x < whole; x += 16) {
        const uchar *pixels = bgr + 3 * x;
        const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels));
        const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + 16));
        const __m128i in2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + 32));
        const __m256i b = channel(in0, in1, in2, blueFrom0, blueFrom1, blueFrom2);
        const __m256i g = channel(in0, in1, in2, greenFrom0, greenFrom1, greenFrom2);
        const __m256i r = channel(in0, in1, in2, redFrom0, redFrom1, redFrom2);

        if (lumaRow) {
            const __m256i low = lumaOf(_mm256_unpacklo_epi16(r, g), _mm256_unpacklo_epi16(b, zero));
            const __m256i high = lumaOf(_mm256_unpackhi_epi16(r, g), _mm256_unpackhi_epi16(b, zero));
            const __m256i words = _mm256_packs_epi32(low, high);   // in order within each half
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(lumaRow + x), _mm256_castsi256_si128(bytes));
        }

        // Blue's eight in the low half of each lane, red's in the high: the lanes put in order.
        const __m256i both = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(chromaOf(b, g, r, blueFromRed, blueFromGreen, blueFromBlue), chromaOf(b, g, r, redFromRed, redFromGreen, redFromBlue)),
            0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(blue + x / 2), _mm256_castsi256_si128(both));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(red + x / 2), _mm256_extracti128_si256(both, 1));
    }
    portableRowFrom(whole, bgr, lumaRow, blue, red, width);
}

} // namespace

YuvSourceRow yuvSourceRow(YuvRowCode code)
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return code == YuvRowCode::Best && hasAvx2 ? avx2Row : portableRow;
}
