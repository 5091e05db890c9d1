#include "video/pamframewriter.h"

#include "video/framebyteswrite.h"

#include <QIODevice>

#include <cstring>

void PamFrameWriter::writeFrame(const QImage &frame, QIODevice &device)
{
    const QByteArray header = QByteArrayLiteral("P7\nWIDTH ") + QByteArray::number(frame.width()) + QByteArrayLiteral("\nHEIGHT ")
                              + QByteArray::number(frame.height()) + QByteArrayLiteral("\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n");
    const qsizetype rowBytes = qsizetype(frame.width()) * 3;
    const qsizetype pixelBytes = rowBytes * frame.height();
    // Rows without padding go as they are; padded ones are packed first, so that a frame is never
    // a write a row: a row is a system call or three.
    if (frame.bytesPerLine() == rowBytes) {
        WriteFrameBytes(device, header.constData(), header.size());
        WriteFrameBytes(device, reinterpret_cast<const char *>(frame.constBits()), pixelBytes);
        return;
    }
    m_bytes.resize(header.size() + pixelBytes);
    char *to = m_bytes.data();
    std::memcpy(to, header.constData(), size_t(header.size()));
    to += header.size();
    for (int y = 0; y < frame.height(); ++y, to += rowBytes)
        std::memcpy(to, frame.constScanLine(y), size_t(rowBytes));
    WriteFrameBytes(device, m_bytes.constData(), m_bytes.size());
}

QString PamFrameWriter::encoderInputOptions()
{
    return QStringLiteral("-f image2pipe -c:v pam");
}
