#pragma once
// Mixes a run of bytes in place: base[i] = ((256 - t) * overlay[i] + t * base[i]) >> 8, t in 0..255.
// No other includes on purpose: one implementation is compiled for AVX2 alone and must not pull in
// inline code that the rest of the program would then share.

#include <cstddef>

void blendRowPortable(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t);
void blendRowSse2(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t);
void blendRowAvx2(unsigned char *base, const unsigned char *overlay, std::ptrdiff_t bytes, int t);
