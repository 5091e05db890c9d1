#pragma once
// How much of a GIF or BMP cut short is real, counted from the file itself (see
// compositing/picturedamage.h); the JPEG's count comes from libjpeg (jpegrowsource.h).

#include "compositing/picturedamage.h"

#include <optional>

class QIODevice;

// A GIF's first picture, or a BMP, read from the device's start: its damage when the data ends (or
// the picture's data stops) before its last row; nothing when the picture is whole, or when the
// file is not one these can follow (then the decoder's word is all there is). The device is left
// wherever reading stopped.
std::optional<PictureDamage> GifDamage(QIODevice &device);
std::optional<PictureDamage> BmpDamage(QIODevice &device);
