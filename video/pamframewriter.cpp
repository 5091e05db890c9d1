#include "video/pamframewriter.h"

#include <QIODevice>

#include <cstring>
#include <stdexcept>

void PamFrameWriter::writeFrame(const QImage &frame, QIODevice &device)
{
    const QByteArray header = QByteArrayLiteral("P7\nWIDTH ") + QByteArray::number(frame.width()) + QByteArrayLiteral("\nHEIGHT ")
                              + QByteArray::number(frame.height()) + QByteArrayLiteral("\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n");
    const qsizetype rowBytes = qsizetype(frame.width()) * 3;
    // One write of the whole picture rather than one a row: a row is a system call or three.
    m_bytes.resize(header.size() + rowBytes * frame.height());
    char *to = m_bytes.data();
    std::memcpy(to, header.constData(), size_t(header.size()));
    to += header.size();
    for (int y = 0; y < frame.height(); ++y, to += rowBytes)
        std::memcpy(to, frame.constScanLine(y), size_t(rowBytes));
    if (device.write(m_bytes) != m_bytes.size())
        throw std::runtime_error(device.errorString().toStdString());
}

QString PamFrameWriter::encoderInputOptions()
{
    return QStringLiteral("-f image2pipe -c:v pam");
}
