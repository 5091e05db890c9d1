#pragma once
// WebP pictures through libwebp, lossy or lossless, with alpha; the first frame of an animation;
// turned upright by an EXIF orientation, with the profile of the ICCP chunk.

#include "decoder/formatloader.h"

class WebpLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override;
    DecodedPicture load(QIODevice &file) const override;
};
