#include "video/rawframewriter.h"

#include <QIODevice>

#include <stdexcept>

void RawFrameWriter::writeFrame(const QImage &frame, QIODevice &device)
{
    const qint64 rowBytes = qint64(frame.width()) * 3;
    if (frame.bytesPerLine() == rowBytes) {
        if (device.write(reinterpret_cast<const char *>(frame.constBits()), rowBytes * frame.height()) != rowBytes * frame.height())
            throw std::runtime_error(device.errorString().toStdString());
        return;
    }
    for (int y = 0; y < frame.height(); ++y) {
        if (device.write(reinterpret_cast<const char *>(frame.constScanLine(y)), rowBytes) != rowBytes)
            throw std::runtime_error(device.errorString().toStdString());
    }
}

QString RawFrameWriter::encoderInputOptions(QSize size)
{
    // Qt's BGR888 keeps blue first in memory, as the encoder's bgr24 does.
    return QStringLiteral("-f rawvideo -pix_fmt bgr24 -s %1x%2").arg(size.width()).arg(size.height());
}
