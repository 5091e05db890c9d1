#pragma once
// HEIF pictures (HEIC from phones, AVIF from the web) through libheif with its HEVC (libde265)
// and AV1 (dav1d, libaom) decoders: the primary picture, turned and mirrored as the file's irot
// and imir say, with alpha, and its colour profile or nclx colours.

#include "decoder/formatloader.h"

class HeifLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override;
    DecodedPicture load(QIODevice &file) const override;
};
