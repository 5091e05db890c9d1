#pragma once
// The encoder's options for the animated pictures and for scaled frames: everything after its
// input on the command line, up to the output's name.

#include "video/fadeoutputoptions.h"

// The output options for an animation of kind: a GIF with a palette made for each frame, WebP
// through libwebp's animation encoder, lossless APNG; each at the input's own rate, looping
// forever unless options.playOnce.
QString animationOutputOptions(FadeOutputKind kind, const FadeOutputOptions &options);

// The filter that scales frames to options.width, Lanczos, aspect kept; both sides even when
// evenSides (the video codecs' 4:2:0 needs them). Empty when the width is kept.
QString scaleFilter(const FadeOutputOptions &options, bool evenSides);
