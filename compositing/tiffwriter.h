#pragma once
// Writes a 24-bit picture as an uncompressed TIFF, a row at a time from the picture itself: RGB,
// 8 bits a channel, top row first, strips of about 4 MB, and the picture's resolution (in
// centimetres when it is a whole number of dots per centimetre, else in whole inches) — the file
// Qt's TIFF writer makes, without its copy of the whole picture.

#include <QByteArray>
#include <QImage>

class QIODevice;

// image must be Format_BGR888 or Format_RGB888 and not empty; the device must be able to seek. A
// non-empty iccProfile goes into the ICC profile tag as it is. Throws std::runtime_error when the
// device or libtiff fails.
void writeTiff24(const QImage &image, QIODevice &device, const QByteArray &iccProfile = {});
