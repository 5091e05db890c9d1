/*
 * Writes an RGB or BGR picture as a PNG in one of two ways. Stored mode writes the start chunks
 * itself, then streams each row, prefixed by filter byte 0, through StoredStream. StoredStream
 * cuts the bytes into stored deflate blocks, keeps a running Adler-32 and sends an IDAT chunk
 * whenever about a megabyte is pending; finish() adds the checksum and sends the rest. Compressed
 * mode hands the rows to PngRowWriter, which writes its own start and end, and can give the
 * picture's pages back as rows are passed.
 */
#include "compositing/pngwriter.h"

#include "compositing/pngchunkwriter.h"
#include "compositing/pngrowwriter.h"
#include "compositing/rgbrows.h"
#include "platform/memoryrelease.h"

#include <QIODevice>

#include <libdeflate.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// A stored deflate block holds at most 65535 bytes; stored data goes out in IDAT chunks of about
// a megabyte.
constexpr size_t maxStoredBlockBytes = 65535;
constexpr size_t storedChunkBytes = size_t(1) << 20;

// zlib stream header: deflate with a 32 KiB window, no preset dictionary (0x78 0x01 checks out).
constexpr uchar zlibHeader[2] = {0x78, 0x01};
constexpr uchar filterNone = 0;

// The rows unfiltered, in stored deflate blocks: no copy of the picture, a row's worth of memory.
class StoredStream
{
public:
    explicit StoredStream(PngChunkWriter &chunks)
        : m_chunks(chunks)
    {
        // Pending is sent only once it reaches storedChunkBytes, so it can overshoot by one full
        // block plus its 5-byte header; reserving that up front avoids regrowth.
        m_pending.reserve(storedChunkBytes + maxStoredBlockBytes + 16);
        m_pending.insert(m_pending.end(), zlibHeader, zlibHeader + 2);
        m_block.reserve(maxStoredBlockBytes);
    }

    void append(const uchar *data, size_t length)
    {
        while (length > 0) {
            // Fills the current block up to 65535 bytes: with 65000 buffered and a 3000-byte row,
            // 535 bytes go in, the block is flushed, and the other 2465 start the next one.
            const size_t take = std::min(length, maxStoredBlockBytes - m_block.size());
            m_block.insert(m_block.end(), data, data + take);
            data += take;
            length -= take;
            if (m_block.size() == maxStoredBlockBytes)
                flushBlock(false);
        }
    }

    void finish()
    {
        // Always emits a final block, an empty one when the data ended on a full block, since a
        // zero-length stored block is valid deflate.
        flushBlock(true);
        uchar checksum[4];
        putBigEndian(checksum, m_adler);
        m_pending.insert(m_pending.end(), checksum, checksum + 4);
        m_chunks.writeImageData(m_pending.data(), m_pending.size());
    }

private:
    void flushBlock(bool last)
    {
        const auto length = quint16(m_block.size());
        // BFINAL bit with stored type 00, then LEN little-endian and its complement NLEN: 65535
        // gives FF FF 00 00.
        const uchar header[5] = {uchar(last ? 1 : 0), uchar(length), uchar(length >> 8), uchar(~length), uchar(~length >> 8)};
        m_pending.insert(m_pending.end(), header, header + 5);
        m_pending.insert(m_pending.end(), m_block.begin(), m_block.end());
        // The checksum covers only the uncompressed bytes, never the block headers.
        m_adler = quint32(libdeflate_adler32(m_adler, m_block.data(), m_block.size()));
        m_block.clear();
        if (m_pending.size() >= storedChunkBytes) {
            m_chunks.writeImageData(m_pending.data(), m_pending.size());
            m_pending.clear();
        }
    }

    PngChunkWriter &m_chunks;
    std::vector<uchar> m_pending;
    std::vector<uchar> m_block;
    quint32 m_adler = 1;
};

void writeStored(const QImage &image, PngChunkWriter &chunks)
{
    RgbRowReader reader(image);
    StoredStream stream(chunks);
    for (int y = 0; y < image.height(); ++y) {
        stream.append(&filterNone, 1);
        stream.append(reader.row(y), 3 * size_t(image.width()));
    }
    stream.finish();
}

void writeCompressed(const QImage &image, QIODevice &device, bool releaseRows, const QByteArray &iccProfile)
{
    // The writer keeps a copy of the rows it is working on: the rows behind can go, a few
    // megabytes at a time.
    constexpr int rowsPerRelease = 64;
    PngRowWriter writer(image.size(), device, iccProfile,
                        image.format() == QImage::Format_BGR888 ? PngRowWriter::ByteOrder::Bgr : PngRowWriter::ByteOrder::Rgb);
    for (int y = 0; y < image.height(); ++y) {
        writer.writeRow(image.constScanLine(y));
        // Every 64 rows, rows y-63 to y go back to the system; the writer has already copied them.
        if (releaseRows && (y + 1) % rowsPerRelease == 0)
            releaseMemoryPages(image.constScanLine(y + 1 - rowsPerRelease), image.constScanLine(y) + image.bytesPerLine());
    }
    // Also covers the rows after the last multiple of 64.
    if (releaseRows)
        releaseMemoryPages(image.constBits(), image.constBits() + image.sizeInBytes());
    writer.finish();
}

} // namespace

void writePng(const QImage &image, QIODevice &device, PngCompression compression, bool releaseRows, const QByteArray &iccProfile)
{
    Q_ASSERT((image.format() == QImage::Format_BGR888 || image.format() == QImage::Format_RGB888) && !image.isNull());
    if (compression == PngCompression::Compressed) {
        writeCompressed(image, device, releaseRows, iccProfile);
        return;
    }
    PngChunkWriter chunks(device);
    chunks.writeStart(image.size());
    if (!iccProfile.isEmpty())
        chunks.writeProfile(iccProfile);
    writeStored(image, chunks);
    chunks.writeEnd();
}
