#pragma once
// Writes a 24-bit picture as a PNG file: colour type RGB, 8 bits per channel, no transparency
// chunk, not interlaced.

#include <QByteArray>
#include <QImage>

class QIODevice;

enum class PngCompression {
    // No compression: rows go out as they are, in stored deflate blocks, with no copy of the
    // picture. For files read once soon after, when the disk has room.
    Stored,
    // Each row gets the filter that suits it best and the rows are compressed on every core
    // (PngRowWriter): on photographs smaller files than zlib's level 9, in a fraction of its time.
    Compressed,
};

// image must be Format_BGR888 or Format_RGB888 and not empty. A non-empty iccProfile goes into an
// iCCP chunk, naming the colours of the pixels. With releaseRows the picture's own rows are given
// back to the system as they are written (releaseMemoryPages): only for a picture that owns its
// memory and is not read again. Throws std::runtime_error when memory runs out or the device fails.
void writePng(const QImage &image, QIODevice &device, PngCompression compression, bool releaseRows = false,
              const QByteArray &iccProfile = {});
