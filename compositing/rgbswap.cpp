#include "compositing/rgbswap.h"

#ifdef ZENTROVA_KERNEL_X86
#include <immintrin.h>
#endif

void copySwappingRedAndBluePortable(const uchar *from, uchar *to, qsizetype pixels)
{
    for (qsizetype i = 0; i < pixels; ++i, from += 3, to += 3) {
        const uchar first = from[0];
        to[0] = from[2];
        to[1] = from[1];
        to[2] = first;
    }
}

#ifdef ZENTROVA_KERNEL_X86
namespace {

// Five pixels at a time: each 16-byte load holds them and one byte of the next, which the next
// store writes over. A load must not pass the end of the row, so the last pixels go the plain way.
__attribute__((target("ssse3"))) void copySwappingRedAndBlueSsse3(const uchar *from, uchar *to, qsizetype pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    qsizetype done = 0;
    for (; pixels - done >= 6; done += 5) {
        const __m128i five = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 3 * done));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 3 * done), _mm_shuffle_epi8(five, order));
    }
    copySwappingRedAndBluePortable(from + 3 * done, to + 3 * done, pixels - done);
}

} // namespace
#endif

void copySwappingRedAndBlue(const uchar *from, uchar *to, qsizetype pixels)
{
#ifdef ZENTROVA_KERNEL_X86
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    if (hasSsse3) {
        copySwappingRedAndBlueSsse3(from, to, pixels);
        return;
    }
#endif
    copySwappingRedAndBluePortable(from, to, pixels);
}
