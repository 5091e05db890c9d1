#pragma once
// The size a picture file declares in its first bytes, read without a decoder: Qt's BMP and GIF
// decoders refuse a huge header with "Unable to read image data" and never say the size, so the
// loader reads it here to name it.

#include <QByteArrayView>

struct DeclaredSize {
    qint64 width = 0;
    qint64 height = 0;
};

// How many leading bytes DeclaredPictureSize needs at most.
inline constexpr qsizetype DeclaredSizeHeaderBytes = 26;

// The size in a BMP, GIF or PNG header; 0 × 0 when the bytes are none of these, or too few. A BMP's
// negative width comes back as written, for the size policy to refuse.
DeclaredSize DeclaredPictureSize(QByteArrayView header);
