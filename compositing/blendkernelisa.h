#pragma once
// Internal: BlendBitmap24 pinned to one instruction set, so tests and benchmarks can check and time
// each path on its own. The program itself only calls BlendBitmap24, which picks the best one.

#include "compositing/blendkernel.h"

enum class BlendIsa { Portable, Sse2, Avx2 };

// Whether this build and this processor can run the given path.
bool blendIsaAvailable(BlendIsa isa);

// Same contract as BlendBitmap24; throws std::runtime_error when the path is not available.
bool blendBitmap24Using(BlendIsa isa, const BitmapView &base, const BitmapView &overlay, int x, int y, int t);
bool blendBitmap24KeepAlphaUsing(BlendIsa isa, const BitmapView &base, const BitmapView &overlay,
                                 const BitmapView &overlayAlpha, int x, int y, int t);
