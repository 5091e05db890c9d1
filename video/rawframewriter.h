#pragma once
// Frames as the encoder's raw packed 24-bit input, byte for byte the composed pixels: for the
// animations, whose colours the encoder must see unconverted, and for frames it scales itself
// before making them 4:2:0.

#include <QImage>
#include <QSize>

class QIODevice;

class RawFrameWriter
{
public:
    // Writes frame (Format_BGR888) row by row, without the image's row padding. Throws
    // std::runtime_error when the device fails.
    static void writeFrame(const QImage &frame, QIODevice &device);

    // The encoder's input options for such frames, before its "-i".
    static QString encoderInputOptions(QSize size);
};
