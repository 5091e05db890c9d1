#pragma once
// The chunks of a PNG file of 24-bit RGB pixels, written to a device as they are given.

#include <QByteArray>
#include <QSize>

class QIODevice;

// Every write throws std::runtime_error with the device's message when the device fails.
class PngChunkWriter
{
public:
    explicit PngChunkWriter(QIODevice &device);

    // The signature and the header: 8 bits per channel, colour type RGB, not interlaced.
    void writeStart(QSize size);
    // The profile in an iCCP chunk, named as most writers name it, compressed as PNG requires.
    void writeProfile(const QByteArray &icc);
    // Picture data, in IDAT chunks of at most a megabyte: decoders read them as one stream.
    void writeImageData(const uchar *data, size_t length);
    void writeEnd();

private:
    void writeChunk(const char (&type)[5], const uchar *data, size_t length);
    void put(const uchar *data, size_t length);

    QIODevice &m_device;
};

// value's four bytes, most significant first, as PNG stores numbers.
void putBigEndian(uchar *to, quint32 value);
