/*
 * Sends a frame's pixels as bare packed rows, so the encoder learns the size only from the options
 * built here.
 */
#include "video/rawframewriter.h"

#include "video/framebyteswrite.h"

#include <QIODevice>

void RawFrameWriter::writeFrame(const QImage &frame, QIODevice &device)
{
    const qint64 rowBytes = qint64(frame.width()) * 3;
    if (frame.bytesPerLine() == rowBytes) {
        WriteFrameBytes(device, reinterpret_cast<const char *>(frame.constBits()), rowBytes * frame.height());
        return;
    }
    // Padded rows go one write each: a 5-pixel row holds 15 bytes in a 16-byte line, and only the
    // 15 are sent.
    for (int y = 0; y < frame.height(); ++y)
        WriteFrameBytes(device, reinterpret_cast<const char *>(frame.constScanLine(y)), rowBytes);
}

QString RawFrameWriter::encoderInputOptions(QSize size)
{
    // Qt's BGR888 keeps blue first in memory, as the encoder's bgr24 does.
    return QStringLiteral("-f rawvideo -pix_fmt bgr24 -s %1x%2").arg(size.width()).arg(size.height());
}
