/*
 * Writes a PNG stream as it is given, starting with the signature and IHDR, then an optional iCCP,
 * then IDAT chunks, and IEND last. Every chunk goes through writeChunk as a length, a type, the
 * data and a CRC-32. The put method sends those bytes straight to the device and throws on a short
 * write. writeImageData writes its bytes unchanged, so they must already be the zlib stream of
 * filtered rows that PNG expects.
 */
#include "compositing/pngchunkwriter.h"

#include <QIODevice>

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr uchar pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Each IDAT chunk holds at most 1 MiB of data.
constexpr size_t maxChunkBytes = size_t(1) << 20;

} // namespace

// For example, 0x01020304 is stored as the bytes 01 02 03 04.
void putBigEndian(uchar *to, quint32 value)
{
    to[0] = uchar(value >> 24);
    to[1] = uchar(value >> 16);
    to[2] = uchar(value >> 8);
    to[3] = uchar(value);
}

PngChunkWriter::PngChunkWriter(QIODevice &device)
    : m_device(device)
{
}

void PngChunkWriter::writeStart(QSize size)
{
    put(pngSignature, sizeof pngSignature);
    uchar header[13];
    putBigEndian(header, quint32(size.width()));
    putBigEndian(header + 4, quint32(size.height()));
    header[8] = 8;  // bits per channel
    header[9] = 2;  // colour type RGB
    header[10] = 0; // deflate
    header[11] = 0; // adaptive row filters
    header[12] = 0; // not interlaced
    writeChunk("IHDR", header, sizeof header);
}

void PngChunkWriter::writeProfile(const QByteArray &icc)
{
    static const char name[] = "ICC Profile";
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(libdeflate_alloc_compressor(9),
                                                                                                   libdeflate_free_compressor);
    if (!compressor)
        throw std::runtime_error("not enough memory for the PNG encoder");
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size_t(icc.size()));
    // The chunk is laid out as the name with its zero (12 bytes), one method byte, then the
    // stream. It is sized to the compress bound so that compression always has room.
    std::vector<uchar> data(sizeof name + 1 + bound);
    std::memcpy(data.data(), name, sizeof name); // with its terminating zero
    data[sizeof name] = 0;                       // compression method: deflate
    const size_t compressed =
        libdeflate_zlib_compress(compressor.get(), icc.constData(), size_t(icc.size()), data.data() + sizeof name + 1, bound);
    // libdeflate returns 0 when the output does not fit in the space it was given.
    if (compressed == 0)
        throw std::runtime_error("the PNG encoder failed");
    writeChunk("iCCP", data.data(), sizeof name + 1 + compressed);
}

void PngChunkWriter::writeImageData(const uchar *data, size_t length)
{
    // For example, 2.5 MiB of data is written as chunks of 1 MiB, 1 MiB and 0.5 MiB; a length of 0
    // writes no IDAT at all.
    for (size_t done = 0; done < length; done += maxChunkBytes)
        writeChunk("IDAT", data + done, std::min(maxChunkBytes, length - done));
}

void PngChunkWriter::writeEnd()
{
    writeChunk("IEND", nullptr, 0);
}

void PngChunkWriter::writeChunk(const char (&type)[5], const uchar *data, size_t length)
{
    uchar header[8];
    putBigEndian(header, quint32(length));
    std::memcpy(header + 4, type, 4);
    // The CRC covers the type and the data but not the length field.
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

void PngChunkWriter::put(const uchar *data, size_t length)
{
    // Returning early on an empty write lets IEND pass a null pointer without writing anything.
    if (length == 0)
        return;
    if (m_device.write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
        throw std::runtime_error(m_device.errorString().toStdString());
}
