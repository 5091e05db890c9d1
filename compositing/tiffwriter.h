#pragma once
// Writes a 24-bit picture as an uncompressed TIFF, a row at a time from the picture itself: RGB,
// 8 bits a channel, top row first, strips of about 4 MB, and the picture's resolution (in
// centimetres when it is a whole number of dots per centimetre, else in whole inches) — the file
// Qt's TIFF writer makes, without its copy of the whole picture.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

class QIODevice;
struct tiff;

// The same file for a picture whose rows arrive one at a time from the top. The device must be
// able to seek; finish() writes the directory after the last row. Throws std::runtime_error when
// the device or libtiff fails.
class TiffRowWriter
{
public:
    // dotsPerMeterX/Y as QImage keeps them (a new QImage has 3780: 96 dots an inch).
    TiffRowWriter(QSize size, int dotsPerMeterX, int dotsPerMeterY, QIODevice &device, const QByteArray &iccProfile = {});
    ~TiffRowWriter();

    // The next row: 3 × width bytes, in blue, green, red order when bgr, else red, green, blue.
    void writeRow(const uchar *pixels, bool bgr = true);
    void finish();

private:
    struct CloseTiff {
        void operator()(tiff *file) const;
    };
    QIODevice &m_device;
    QSize m_size;
    int m_nextRow = 0;
    QByteArray m_row;
    std::unique_ptr<tiff, CloseTiff> m_tiff;
};

// image must be Format_BGR888 or Format_RGB888 and not empty; the device must be able to seek. A
// non-empty iccProfile goes into the ICC profile tag as it is. Throws std::runtime_error when the
// device or libtiff fails.
void writeTiff24(const QImage &image, QIODevice &device, const QByteArray &iccProfile = {});
