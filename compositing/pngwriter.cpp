#include "compositing/pngwriter.h"

#include "compositing/rgbrows.h"
#include "platform/memoryrelease.h"

#include <QIODevice>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// libdeflate's levels against zlib's level 6 with libpng's filters, on blended photographs: level 6
// comes within 2 % of zlib's size from 2 megapixels up (better above), in a third of the time;
// smaller pictures need level 7 to stay within 3 %, which costs them little (tools/bench save).
constexpr int compressionLevel = 6;
constexpr int smallPictureCompressionLevel = 7;
constexpr qint64 smallPicturePixels = 2 * 1024 * 1024;
// Picture data goes out in IDAT chunks of at most this size; decoders read them as one stream.
constexpr size_t maxChunkBytes = size_t(1) << 20;
// A stored deflate block holds at most 65535 bytes.
constexpr size_t maxStoredBlockBytes = 65535;

constexpr uchar pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// zlib stream header: deflate with a 32 KiB window, no preset dictionary (0x78 0x01 checks out).
constexpr uchar zlibHeader[2] = {0x78, 0x01};

enum RowFilter : uchar { FilterNone = 0, FilterSub = 1, FilterUp = 2, FilterAverage = 3, FilterPaeth = 4 };

void putBigEndian(uchar *to, quint32 value)
{
    to[0] = uchar(value >> 24);
    to[1] = uchar(value >> 16);
    to[2] = uchar(value >> 8);
    to[3] = uchar(value);
}

[[noreturn]] void outOfMemory()
{
    throw std::runtime_error("not enough memory for the PNG encoder");
}

class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice &device)
        : m_device(device)
    {
    }

    void writeSignature() { put(pngSignature, sizeof pngSignature); }

    void writeChunk(const char (&type)[5], const uchar *data, size_t length)
    {
        uchar header[8];
        putBigEndian(header, quint32(length));
        std::memcpy(header + 4, type, 4);
        quint32 crc = quint32(libdeflate_crc32(0, header + 4, 4));
        // Without data libdeflate would start a new checksum rather than return this one.
        if (length > 0)
            crc = quint32(libdeflate_crc32(crc, data, length));
        uchar trailer[4];
        putBigEndian(trailer, crc);
        put(header, sizeof header);
        put(data, length);
        put(trailer, sizeof trailer);
    }

    // Picture data in pieces of at most maxChunkBytes.
    void writeImageData(const uchar *data, size_t length)
    {
        for (size_t done = 0; done < length; done += maxChunkBytes)
            writeChunk("IDAT", data + done, std::min(maxChunkBytes, length - done));
    }

    void writeHeader(const QImage &image)
    {
        uchar header[13];
        putBigEndian(header, quint32(image.width()));
        putBigEndian(header + 4, quint32(image.height()));
        header[8] = 8;  // bits per channel
        header[9] = 2;  // colour type RGB
        header[10] = 0; // deflate
        header[11] = 0; // adaptive row filters
        header[12] = 0; // not interlaced
        writeChunk("IHDR", header, sizeof header);
    }

    // The profile, named as most writers name it, compressed as PNG requires.
    void writeProfile(const QByteArray &icc)
    {
        static const char name[] = "ICC Profile";
        const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
            libdeflate_alloc_compressor(9), libdeflate_free_compressor);
        if (!compressor)
            outOfMemory();
        const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size_t(icc.size()));
        std::vector<uchar> data(sizeof name + 1 + bound);
        std::memcpy(data.data(), name, sizeof name); // with its terminating zero
        data[sizeof name] = 0;                       // compression method: deflate
        const size_t compressed = libdeflate_zlib_compress(compressor.get(), icc.constData(), size_t(icc.size()),
                                                           data.data() + sizeof name + 1, bound);
        if (compressed == 0)
            throw std::runtime_error("the PNG encoder failed");
        writeChunk("iCCP", data.data(), sizeof name + 1 + compressed);
    }

    void writeEnd() { writeChunk("IEND", nullptr, 0); }

private:
    void put(const uchar *data, size_t length)
    {
        if (length == 0)
            return;
        if (m_device.write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
            throw std::runtime_error(m_device.errorString().toStdString());
    }

    QIODevice &m_device;
};

inline uchar paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// How far a filtered row is from all zeros, read as signed bytes: libpng's measure for choosing a
// row's filter, which predicts well what deflate makes of it.
inline quint64 distanceFromZero(const uchar *__restrict row, size_t length)
{
    quint64 sum = 0;
    for (size_t i = 0; i < length; ++i) {
        const uchar negated = uchar(-row[i]);
        sum += std::min(row[i], negated);
    }
    return sum;
}

// Filters every row with each of PNG's five filters and keeps the one nearest to all zeros. One
// plain loop per filter, so that the compiler turns each into vector code.
class RowFilterer
{
public:
    explicit RowFilterer(int width)
        : m_length(3 * size_t(width))
        , m_zeros(m_length, 0)
    {
        for (auto &candidate : m_candidates)
            candidate.resize(m_length);
    }

    // Writes the filter type and the filtered row to out (1 + 3 × width bytes); prior is the row
    // above in PNG byte order, or null for the first row.
    void filter(const uchar *__restrict row, const uchar *__restrict prior, uchar *out)
    {
        if (!prior)
            prior = m_zeros.data();
        const size_t n = m_length;
        uchar *__restrict sub = m_candidates[0].data();
        uchar *__restrict up = m_candidates[1].data();
        uchar *__restrict average = m_candidates[2].data();
        uchar *__restrict paeth = m_candidates[3].data();
        // The first pixel has nothing to its left: PNG counts that as zeros.
        for (size_t i = 0; i < 3 && i < n; ++i) {
            sub[i] = row[i];
            average[i] = uchar(row[i] - (prior[i] >> 1));
            paeth[i] = uchar(row[i] - prior[i]);
        }
        for (size_t i = 3; i < n; ++i)
            sub[i] = uchar(row[i] - row[i - 3]);
        for (size_t i = 0; i < n; ++i)
            up[i] = uchar(row[i] - prior[i]);
        for (size_t i = 3; i < n; ++i)
            average[i] = uchar(row[i] - ((row[i - 3] + prior[i]) >> 1));
        for (size_t i = 3; i < n; ++i)
            paeth[i] = uchar(row[i] - paethPredictor(row[i - 3], prior[i], prior[i - 3]));

        const uchar *chosen = row;
        uchar chosenType = FilterNone;
        quint64 best = distanceFromZero(row, n);
        const RowFilter types[] = {FilterSub, FilterUp, FilterAverage, FilterPaeth};
        for (size_t k = 0; k < m_candidates.size(); ++k) {
            const quint64 distance = distanceFromZero(m_candidates[k].data(), n);
            if (distance < best) {
                best = distance;
                chosen = m_candidates[k].data();
                chosenType = types[k];
            }
        }
        out[0] = chosenType;
        std::memcpy(out + 1, chosen, n);
    }

private:
    size_t m_length;
    std::vector<uchar> m_zeros;
    std::array<std::vector<uchar>, 4> m_candidates;
};

// The rows unfiltered, in stored deflate blocks: no copy of the picture, a row's worth of memory.
class StoredStream
{
public:
    explicit StoredStream(ChunkWriter &chunks)
        : m_chunks(chunks)
    {
        m_pending.reserve(maxChunkBytes + maxStoredBlockBytes + 16);
        m_pending.insert(m_pending.end(), zlibHeader, zlibHeader + 2);
        m_block.reserve(maxStoredBlockBytes);
    }

    void append(const uchar *data, size_t length)
    {
        while (length > 0) {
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
        const uchar header[5] = {uchar(last ? 1 : 0), uchar(length), uchar(length >> 8), uchar(~length), uchar(~length >> 8)};
        m_pending.insert(m_pending.end(), header, header + 5);
        m_pending.insert(m_pending.end(), m_block.begin(), m_block.end());
        m_adler = quint32(libdeflate_adler32(m_adler, m_block.data(), m_block.size()));
        m_block.clear();
        if (m_pending.size() >= maxChunkBytes) {
            m_chunks.writeImageData(m_pending.data(), m_pending.size());
            m_pending.clear();
        }
    }

    ChunkWriter &m_chunks;
    std::vector<uchar> m_pending;
    std::vector<uchar> m_block;
    quint32 m_adler = 1;
};

void writeStored(const QImage &image, ChunkWriter &chunks)
{
    RgbRowReader reader(image);
    StoredStream stream(chunks);
    const uchar filterType = FilterNone;
    for (int y = 0; y < image.height(); ++y) {
        stream.append(&filterType, 1);
        stream.append(reader.row(y), 3 * size_t(image.width()));
    }
    stream.finish();
}

struct FreeBuffer {
    void operator()(uchar *buffer) const { std::free(buffer); }
};
using Buffer = std::unique_ptr<uchar, FreeBuffer>;

Buffer allocate(size_t bytes)
{
    Buffer buffer(static_cast<uchar *>(std::malloc(std::max<size_t>(bytes, 1))));
    if (!buffer)
        outOfMemory();
    return buffer;
}

void writeCompressed(const QImage &image, ChunkWriter &chunks, bool releaseRows)
{
    const size_t rowBytes = 1 + 3 * size_t(image.width());
    const size_t filteredBytes = rowBytes * size_t(image.height());
    Buffer filtered = allocate(filteredBytes);
    {
        RgbRowReader reader(image);
        RowFilterer filterer(image.width());
        std::vector<uchar> prior(rowBytes - 1);
        // Every row is read once, its copy serving as the next one's prior: the rows behind can
        // go, a few megabytes at a time, while the filtered copy grows.
        constexpr int rowsPerRelease = 64;
        for (int y = 0; y < image.height(); ++y) {
            const uchar *row = reader.row(y);
            filterer.filter(row, y == 0 ? nullptr : prior.data(), filtered.get() + size_t(y) * rowBytes);
            std::memcpy(prior.data(), row, rowBytes - 1);
            if (releaseRows && (y + 1) % rowsPerRelease == 0)
                releaseMemoryPages(image.constScanLine(y + 1 - rowsPerRelease), image.constScanLine(y) + image.bytesPerLine());
        }
        if (releaseRows)
            releaseMemoryPages(image.constBits(), image.constBits() + image.sizeInBytes());
    }

    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(qint64(image.width()) * image.height() <= smallPicturePixels ? smallPictureCompressionLevel
                                                                                                 : compressionLevel),
        libdeflate_free_compressor);
    if (!compressor)
        outOfMemory();
    // Only the pages the compressed data reaches are ever touched, whatever the bound says.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredBytes);
    Buffer compressed = allocate(bound);
    const size_t compressedBytes =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredBytes, compressed.get(), bound);
    filtered.reset();
    if (compressedBytes == 0)
        throw std::runtime_error("the PNG encoder failed");
    chunks.writeImageData(compressed.get(), compressedBytes);
}

} // namespace

void writePng(const QImage &image, QIODevice &device, PngCompression compression, bool releaseRows, const QByteArray &iccProfile)
{
    Q_ASSERT((image.format() == QImage::Format_BGR888 || image.format() == QImage::Format_RGB888) && !image.isNull());
    ChunkWriter chunks(device);
    chunks.writeSignature();
    chunks.writeHeader(image);
    if (!iccProfile.isEmpty())
        chunks.writeProfile(iccProfile);
    if (compression == PngCompression::Stored)
        writeStored(image, chunks);
    else
        writeCompressed(image, chunks, releaseRows);
    chunks.writeEnd();
}
