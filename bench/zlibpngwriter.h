#pragma once
// The PNG writer the program used before: libpng with zlib, colour type RGB, 8 bits per channel,
// no transparency chunk, not interlaced, at a chosen zlib level. The benchmarks measure against it.

#include <QImage>

class QIODevice;

// How rows are filtered before compression: Adaptive lets libpng try every filter on each row
// (smallest files, slowest); the others use that one filter for every row.
enum class PngRowFilter { Adaptive, None, Sub, Up };

// image must be Format_RGB888 and not empty. Throws std::runtime_error when libpng or the device
// fails.
void writePngRgb8(const QImage &image, QIODevice &device, int zlibLevel, PngRowFilter filter = PngRowFilter::Adaptive);
