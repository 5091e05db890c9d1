#pragma once
// Writes a Windows bitmap file: 24-bit, 40-byte information header, uncompressed rows bottom row
// first, each row filled up to a multiple of 4 bytes.

#include <QImage>

class QIODevice;

// image must be Format_BGR888 and not empty. Throws std::runtime_error when the device fails.
void writeBmp24(const QImage &image, QIODevice &device);
