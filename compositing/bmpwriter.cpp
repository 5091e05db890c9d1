/*
 * Writes uncompressed 24-bit Windows bitmap files from rows of blue, green, red bytes.
 * BmpRowWriter's constructor checks that the picture fits the format's 32-bit lengths and writes
 * the 54-byte header at once. Each writeRow then puts row y at its bottom-up offset and seeks only
 * when the device is not already there. writeBmp24 feeds rows bottom first, which is the file's
 * own order, so it never seeks.
 */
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

BmpRowWriter::BmpRowWriter(QSize size, QIODevice &device)
    : m_device(device)
    , m_size(size)
{
    Q_ASSERT(!size.isEmpty());
    constexpr std::uint32_t fileHeaderSize = 14;
    constexpr std::uint32_t infoHeaderSize = 40;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const std::uint64_t rowBytes = (std::uint64_t(size.width()) * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t pixelBytes = rowBytes * std::uint64_t(size.height());
    const std::uint64_t fileSize = fileHeaderSize + infoHeaderSize + pixelBytes;
    // The header holds the file size in 32 bits. The 64-bit products above keep a huge picture
    // from wrapping before it reaches this test.
    if (fileSize > 0xFFFFFFFFu)
        throw std::runtime_error(Translate(QStringLiteral("the picture is too large for a bitmap file")).toStdString());

    char header[fileHeaderSize + infoHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    put<std::uint32_t>(header + 2, std::uint32_t(fileSize));
    put<std::uint32_t>(header + 10, fileHeaderSize + infoHeaderSize);  // offset of the pixels

    char *info = header + fileHeaderSize;
    put<std::uint32_t>(info + 0, infoHeaderSize);
    put<std::int32_t>(info + 4, size.width());
    put<std::int32_t>(info + 8, size.height());    // positive: bottom row first
    put<std::uint16_t>(info + 12, 1);              // planes
    put<std::uint16_t>(info + 14, 24);             // bits per pixel
    put<std::uint32_t>(info + 16, 0);              // BI_RGB, uncompressed
    put<std::uint32_t>(info + 20, std::uint32_t(pixelBytes));
    // Resolution, colours used and important colours stay 0.
    writeAll(device, header, sizeof header);
    m_rowBytes = qint64(rowBytes);
    m_nextRowAt = sizeof header;
    m_row = QByteArray(qsizetype(rowBytes), '\0');
}

void BmpRowWriter::writeRow(int y, const uchar *bgr)
{
    Q_ASSERT(y >= 0 && y < m_size.height());
    // Row 0 is the top row but comes last in the file. With height 3 and 16-byte rows, y = 0
    // starts at 54 + 2 * 16 = 86.
    const qint64 at = 54 + qint64(m_size.height() - 1 - y) * m_rowBytes;
    // Rows that arrive in file order find the device already in place and skip the seek, so a
    // device that cannot seek still works for them.
    if (at != m_nextRowAt && !m_device.seek(at))
        throw std::runtime_error(m_device.errorString().toStdString());
    // The bitmap's own byte order; the filling bytes stay zero.
    std::memcpy(m_row.data(), bgr, size_t(m_size.width()) * 3);
    writeAll(m_device, m_row.constData(), m_row.size());
    m_nextRowAt = at + m_rowBytes;
}

void writeBmp24(const QImage &image, QIODevice &device)
{
    Q_ASSERT(image.format() == QImage::Format_BGR888 && !image.isNull());
    BmpRowWriter writer(image.size(), device);
    // Format_BGR888 keeps each pixel as blue, green, red: in the file's order, bottom row first.
    for (int y = image.height() - 1; y >= 0; --y)
        writer.writeRow(y, image.constScanLine(y));
}
