#include "decoder/filebytes.h"

#include "base/translate.h"

#include <QIODevice>

#include <stdexcept>

QByteArray ReadWholeFile(QIODevice &file)
{
    if (!file.isSequential() && file.size() > MaxCompressedPictureBytes)
        throw std::runtime_error(Translate(QStringLiteral("it is too large: %1 bytes, the limit is %2 bytes"))
                                     .arg(file.size())
                                     .arg(MaxCompressedPictureBytes)
                                     .toStdString());
    if (!file.isSequential())
        file.seek(0);
    QByteArray bytes = file.read(MaxCompressedPictureBytes + 1);
    if (bytes.isEmpty() && !file.errorString().isEmpty() && !file.atEnd())
        throw std::runtime_error(file.errorString().toStdString());
    if (bytes.size() > MaxCompressedPictureBytes)
        throw std::runtime_error(
            Translate(QStringLiteral("it is too large: the limit is %1 bytes")).arg(MaxCompressedPictureBytes).toStdString());
    return bytes;
}
