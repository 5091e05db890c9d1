#pragma once
// Reads a PNG file with libpng directly, so that libpng's own messages become the reason in our
// error instead of lines on the terminal, and so the header's size is held to the size policy
// before a row is allocated.

#include <QImage>

class QIODevice;

// True when data starts with the PNG signature.
bool HasPngSignature(const QByteArray &data);

// The picture as Format_RGBA8888 (or Format_RGBX8888 when it has no transparency), 8 bits a
// channel whatever the file holds; no gamma or colour-profile conversion, as Qt's decoder does.
// Throws std::runtime_error: "the PNG decoder cannot read it (…)" with libpng's reason, or the size
// policy's reason for a picture too large.
QImage readPngPicture(QIODevice &device);
