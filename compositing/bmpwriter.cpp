#include "compositing/bmpwriter.h"

#include "base/translate.h"

#include <QIODevice>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

template <typename T> void put(char *at, T value)
{
    qToLittleEndian(value, at);
}

void writeAll(QIODevice &device, const char *data, qint64 size)
{
    if (device.write(data, size) != size)
        throw std::runtime_error(device.errorString().toStdString());
}

} // namespace

void writeBmp24(const QImage &image, QIODevice &device)
{
    Q_ASSERT(image.format() == QImage::Format_BGR888 && !image.isNull());
    constexpr std::uint32_t fileHeaderSize = 14;
    constexpr std::uint32_t infoHeaderSize = 40;
    const std::uint64_t rowBytes = (std::uint64_t(image.width()) * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t pixelBytes = rowBytes * std::uint64_t(image.height());
    const std::uint64_t fileSize = fileHeaderSize + infoHeaderSize + pixelBytes;
    if (fileSize > 0xFFFFFFFFu)
        throw std::runtime_error(Translate(QStringLiteral("the picture is too large for a bitmap file")).toStdString());

    char header[fileHeaderSize + infoHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    put<std::uint32_t>(header + 2, std::uint32_t(fileSize));
    put<std::uint32_t>(header + 10, fileHeaderSize + infoHeaderSize);  // offset of the pixels

    char *info = header + fileHeaderSize;
    put<std::uint32_t>(info + 0, infoHeaderSize);
    put<std::int32_t>(info + 4, image.width());
    put<std::int32_t>(info + 8, image.height());   // positive: bottom row first
    put<std::uint16_t>(info + 12, 1);              // planes
    put<std::uint16_t>(info + 14, 24);             // bits per pixel
    put<std::uint32_t>(info + 16, 0);              // BI_RGB, uncompressed
    put<std::uint32_t>(info + 20, std::uint32_t(pixelBytes));
    // Resolution, colours used and important colours stay 0.
    writeAll(device, header, sizeof header);

    // Format_BGR888 keeps each pixel as blue, green, red: the bitmap's own byte order.
    QByteArray row(qsizetype(rowBytes), '\0');
    const size_t lineBytes = size_t(image.width()) * 3;
    for (int y = image.height() - 1; y >= 0; --y) {
        std::memcpy(row.data(), image.constScanLine(y), lineBytes);
        writeAll(device, row.constData(), row.size());
    }
}
