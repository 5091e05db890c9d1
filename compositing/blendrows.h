#pragma once
// Mixes a run of bytes in place: base[i] = ((256 - t) * overlay[i] + t * base[i]) >> 8, t in 0..255.
// No other includes on purpose: one implementation is compiled for AVX2 alone and must not pull in
// inline code that the rest of the program would then share.

#include <cstddef>

void blendRowPortable(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t);
void blendRowSse2(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t);
void blendRowAvx2(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t);

// The same run with the overlay's own transparency kept: alpha[i] is the alpha of the pixel that
// overlay[i] belongs to, and the overlay's weight in 256ths becomes
//     w = ((256 - t) * alpha[i] + 127) / 255          (integer division: (256 - t) * a / 255 rounded)
//     base[i] = ((256 - w) * base[i] + w * overlay[i]) >> 8
// An alpha of 255 gives w = 256 - t, the run above exactly; an alpha of 0 leaves the base as it is.
void blendRowKeepAlphaPortable(unsigned char *base, const unsigned char *overlay, const unsigned char *alpha,
                               std::ptrdiff_t bytes, int t);
void blendRowKeepAlphaSse2(unsigned char *base, const unsigned char *overlay, const unsigned char *alpha,
                           std::ptrdiff_t bytes, int t);
void blendRowKeepAlphaAvx2(unsigned char *base, const unsigned char *overlay, const unsigned char *alpha,
                           std::ptrdiff_t bytes, int t);
