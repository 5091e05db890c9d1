#include "decoder/pictureoutput.h"

#include <new>

namespace {

bool sendable = false;
// Made by the first NewPicture() after UseSendableMemoryForPictures(); a job is one picture, and
// the process ends with it.
std::unique_ptr<SealableMemory> memory;

} // namespace

void UseSendableMemoryForPictures() { sendable = true; }

QImage NewPicture(QSize size, QImage::Format format)
{
    if (!sendable || memory || size.isEmpty())
        return QImage(size, format);
    // The row length QImage itself would choose, so the picture is laid out as any other.
    const QImage shape(1, 1, format);
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * shape.depth() + 31) >> 5) << 2;
    try {
        memory = std::make_unique<SealableMemory>(qint64(bytesPerLine) * size.height());
    } catch (const std::bad_alloc &) {
        // No memory file this large (a file-size limit counts it): ordinary memory, and the
        // picture is sent a row at a time.
        return QImage(size, format);
    }
    return QImage(memory->data(), size.width(), size.height(), bytesPerLine, format);
}

std::unique_ptr<SealableMemory> TakeSendableMemory(const QImage &picture)
{
    if (!memory || picture.isNull() || picture.constBits() != memory->data()
        || qint64(picture.bytesPerLine()) * picture.height() != memory->size())
        return nullptr;
    return std::move(memory);
}
