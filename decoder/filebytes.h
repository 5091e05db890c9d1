#pragma once
// The whole of a picture file in memory, for the decoders that take it so (libheif, libwebp,
// libjxl), with the bound every loader holds a file to.

#include <QByteArray>

class QIODevice;

// Compressed pictures within the size policy take far less; a larger file is refused before it
// is read.
inline constexpr qint64 MaxCompressedPictureBytes = qint64(1) << 30;

// Every byte from the device's start. Throws std::runtime_error when it cannot be read or is
// larger than MaxCompressedPictureBytes.
QByteArray ReadWholeFile(QIODevice &file);
