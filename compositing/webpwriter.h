#pragma once
// Writes a 24-bit picture as a WebP file with libwebp: lossy at a quality, or lossless, with the
// picture's colour profile in the file's ICCP chunk.

#include <QByteArray>
#include <QImage>

class QIODevice;

// The quality that means lossless.
inline constexpr int WebpLosslessQuality = 100;

// image must be Format_BGR888 or Format_RGB888 and not empty. quality 1..99 is lossy at that
// quality, WebpLosslessQuality lossless. icc empty: no profile chunk. Throws std::runtime_error
// with the encoder's reason (a picture wider or taller than WebP's 16383 pixels, memory).
void writeWebp(const QImage &image, QIODevice &device, int quality, const QByteArray &icc);
