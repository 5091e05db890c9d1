#pragma once
// Writes a Windows bitmap file: 24-bit, 40-byte information header, uncompressed rows bottom row
// first, each row filled up to a multiple of 4 bytes.

#include <QImage>
#include <QSize>

class QIODevice;

// A bitmap of a known size whose rows arrive one at a time, in any order: each goes to its place
// in the file. The header is written at once; rows out of the file's own order need a device
// that can seek. Throws std::runtime_error when the picture is too large for a bitmap file or
// the device fails.
class BmpRowWriter
{
public:
    BmpRowWriter(QSize size, QIODevice &device);

    // Row y (0 at the top) of 3 × width bytes in blue, green, red order.
    void writeRow(int y, const uchar *bgr);

private:
    QIODevice &m_device;
    QSize m_size;
    qint64 m_rowBytes = 0;
    qint64 m_nextRowAt = 0;   // where the device is: after the last row written
    QByteArray m_row;
};

// image must be Format_BGR888 and not empty. Throws std::runtime_error when the device fails.
void writeBmp24(const QImage &image, QIODevice &device);
