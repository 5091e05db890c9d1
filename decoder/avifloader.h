#pragma once
// AVIF pictures through libavif (dav1d or libaom for AV1, libyuv for the colours), as avifdec reads
// them: the primary picture or an animation's first frame, turned and mirrored as its irot and imir
// say, with alpha, and its colour profile or nclx colours. Other HEIF pictures go to HeifLoader.

#include "decoder/formatloader.h"

class AvifLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override;
    DecodedPicture load(QIODevice &file) const override;
};
