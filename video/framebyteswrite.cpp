/*
 * Turns a short or failed device write into an exception carrying the device's error text.
 */
#include "video/framebyteswrite.h"

#include <QIODevice>

#include <stdexcept>

void WriteFrameBytes(QIODevice &device, const char *data, qint64 size)
{
    if (device.write(data, size) != size)
        throw std::runtime_error(device.errorString().toStdString());
}
