/*
 * Reads a device's whole content into memory. Once the content passes MaxCompressedPictureBytes,
 * it is refused with a translated reason.
 */
#include "decoder/filebytes.h"

#include "base/translate.h"

#include <QIODevice>

#include <stdexcept>

namespace {

[[noreturn]] void tooLarge()
{
    throw std::runtime_error(
        Translate(QStringLiteral("it is too large: the limit is %1 bytes")).arg(MaxCompressedPictureBytes).toStdString());
}

} // namespace

// A seekable device is sized up front and read in one call. A sequential one is read from where it
// stands, a mebibyte at a time, until a read returns nothing.
QByteArray ReadWholeFile(QIODevice &file)
{
    if (!file.isSequential()) {
        // Exactly the file's size: asking for the bound would have Qt set aside that much first.
        const qint64 size = file.size();
        if (size > MaxCompressedPictureBytes)
            tooLarge();
        if (!file.seek(0))
            throw std::runtime_error(file.errorString().toStdString());
        QByteArray bytes = file.read(size);
        if (bytes.size() != size)
            throw std::runtime_error(file.errorString().isEmpty() ? Translate(QStringLiteral("it cannot be read whole")).toStdString()
                                                                  : file.errorString().toStdString());
        return bytes;
    }
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty())
            break;
        bytes += piece;
        // The bound is checked after each piece, so a sequential device may read up to one piece
        // past it before it is refused.
        if (bytes.size() > MaxCompressedPictureBytes)
            tooLarge();
    }
    return bytes;
}
