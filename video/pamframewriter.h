#pragma once
// Frames as PAM pictures one after another, each saying its own size: an encoder reading them can
// start before the first frame (and so its size) is known. The pixels go as RGB, unconverted,
// as the encoder decodes PNG frame files: for the animations, whose colours it must keep.

#include <QByteArray>
#include <QImage>

class QIODevice;

class PamFrameWriter
{
public:
    // Writes frame (Format_RGB888) as one PAM picture, its rows without the image's padding, in two
    // writes at most. Throws std::runtime_error when the device fails.
    void writeFrame(const QImage &frame, QIODevice &device);

    // The encoder's input options for such frames, before its "-i".
    static QString encoderInputOptions();

private:
    QByteArray m_bytes;   // a padded frame's PAM picture, its memory kept for the next
};
