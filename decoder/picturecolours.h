#pragma once
// A decoded picture's colours in the form the program takes them: an RGB profile beside the
// pixels, or none for sRGB. Done in the helper, since a profile is outside bytes as much as the
// pixels are.

#include "decoder/formatloader.h"

// picture with a grey profile applied to its pixels (which are then sRGB), and its profile dropped
// when it is sRGB in all but name or cannot be used (the picture is then taken as sRGB, as every
// viewer does). Throws std::runtime_error when the grey conversion fails.
DecodedPicture InUsableColours(DecodedPicture picture);
