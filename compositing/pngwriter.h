#pragma once
// Writes a PNG file with libpng: colour type RGB, 8 bits per channel, no transparency chunk, not
// interlaced, at a chosen zlib level.

#include <QImage>

class QIODevice;

// image must be Format_RGB888 and not empty. Throws std::runtime_error when libpng or the device
// fails.
void writePngRgb8(const QImage &image, QIODevice &device, int zlibLevel);
