#pragma once
// One row of a 24-bit picture (blue, green, red in memory: Qt's BGR888) as the encoder's conversion
// library reads it for yuv420p: its luma at 8 bits, and the chroma of each pair of pixels at
// 15 bits, the last pixel of an odd width paired with black, for the vertical filter to halve.

#include <QtGlobal>

enum class YuvRowCode { Best, Portable };

using YuvSourceRow = void (*)(const uchar *bgr, uchar *luma, short *blue, short *red, int width);

// The row function for code: Best takes the machine's vector instructions when it has them. luma
// may be null, for a row whose luma is not wanted; blue and red hold (width + 1) / 2 values.
YuvSourceRow yuvSourceRow(YuvRowCode code);
