/*
 * Gives a loader its whole file, refusing any file above a size limit, and takes a buffer's bytes
 * directly rather than reading them.
 */
#include "decoder/devicebytes.h"

#include "base/translate.h"

#include <QBuffer>

#include <stdexcept>

QByteArray DeviceBytes(QIODevice &file, qint64 maxBytes)
{
    if (file.size() > maxBytes)
        throw std::runtime_error(Translate(QStringLiteral("it is too large: %1 bytes, the limit for this kind of picture is %2 bytes"))
                                     .arg(file.size())
                                     .arg(maxBytes)
                                     .toStdString());
    // A buffer needs no seek or read.
    if (auto *buffer = qobject_cast<QBuffer *>(&file))
        return buffer->data();
    file.seek(0);
    return file.readAll();
}
