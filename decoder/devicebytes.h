#pragma once
// A loader's whole file as bytes. In the helper the file is mapped into memory and read through a
// buffer, so this is no copy there.

#include <QByteArray>

class QIODevice;

// The bound for formats whose decoders take the whole file (HEIF, AVIF, WebP, JPEG XL): compressed
// pictures within the size policy take far less.
inline constexpr qint64 MaxCompressedPictureBytes = qint64(1) << 30;

// Every byte of file from its start; throws std::runtime_error when it holds more than
// maxBytes, with the size and the limit in the reason.
QByteArray DeviceBytes(QIODevice &file, qint64 maxBytes);
