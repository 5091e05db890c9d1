#pragma once
// Turns composed frames into the encoder's own picture format, YUV 4:2:0, with the encoder's own
// conversion library and its settings for a "format=yuv420p" filter, on picture memory laid out as
// the encoder lays out decoded frames: the result is, to the bit, what the encoder makes of the same
// frame read from a PNG file. The encoder then has only to encode, while the next frame is being
// converted here.

#include <QImage>
#include <QSize>

#include <memory>

class QIODevice;

class YuvFrameConverter
{
public:
    // For frames of the given size; throws std::runtime_error when the conversion cannot be set up.
    explicit YuvFrameConverter(QSize size);
    ~YuvFrameConverter();
    YuvFrameConverter(const YuvFrameConverter &) = delete;
    YuvFrameConverter &operator=(const YuvFrameConverter &) = delete;

    // Writes frame (Format_BGR888 or Format_RGB888, of the converter's size) as raw yuv420p: the
    // luma plane, then the two chroma planes of half the width and height (rounded up), rows
    // without padding. Throws std::runtime_error when the device fails.
    void writeFrame(const QImage &frame, QIODevice &device);

    // The encoder's input options for such frames, before its "-i".
    static QString encoderInputOptions(QSize size);

private:
    struct Planes;
    std::unique_ptr<Planes> m_planes;
};
