#pragma once
// The blend written the plain way, one table lookup per byte: the yardstick the fast kernel is
// tested and measured against. Same contract as BlendBitmap24, for every t.

#include "compositing/blendkernel.h"

bool BlendBitmap24Reference(const BitmapView &base, const BitmapView &overlay, int x, int y, int t);
