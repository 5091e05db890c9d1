#pragma once
// JPEG XL pictures through libjxl (bare codestreams and the boxed container), decoded on all
// cores: the first frame, upright by the codestream's orientation, with alpha and the colour
// profile of its pixels.

#include "decoder/formatloader.h"

class JxlLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override;
    DecodedPicture load(QIODevice &file) const override;
};
