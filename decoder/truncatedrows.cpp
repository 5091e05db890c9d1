#include "decoder/truncatedrows.h"

#include <QIODevice>
#include <QtEndian>

#include <array>
#include <cstdlib>

namespace {

// The GIF's data blocks, one byte at a time, as the LZW decoder takes them: a run of sub-blocks
// each led by its length, ended by an empty one.
class SubBlockReader
{
public:
    explicit SubBlockReader(QIODevice &device)
        : m_device(device)
    {
    }

    // False at the end of the data, or of the file.
    bool next(quint8 &byte)
    {
        if (m_position == m_block.size()) {
            if (m_ended)
                return false;
            char length = 0;
            if (!m_device.getChar(&length) || length == 0) {
                m_ended = true;
                return false;
            }
            m_block = m_device.read(quint8(length));
            m_position = 0;
            if (m_block.isEmpty()) {
                m_ended = true;
                return false;
            }
        }
        byte = quint8(m_block.at(m_position++));
        return true;
    }

private:
    QIODevice &m_device;
    QByteArray m_block;
    qsizetype m_position = 0;
    bool m_ended = false;
};

// Skips a run of sub-blocks; false when the file ends first.
bool skipSubBlocks(QIODevice &device)
{
    for (;;) {
        char length = 0;
        if (!device.getChar(&length))
            return false;
        if (length == 0)
            return true;
        if (device.skip(quint8(length)) != quint8(length))
            return false;
    }
}

// How many pixels the LZW data decodes to, without making them: each code stands for a string of
// pixels whose length is all that is kept. Stops at the end code, at the end of the data, at a
// code the table does not have yet, or once `wanted` pixels are there.
qint64 decodedPixelCount(SubBlockReader &data, int minimumCodeSize, qint64 wanted)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    std::array<quint32, 4096> length{};
    for (int code = 0; code < clearCode; ++code)
        length[size_t(code)] = 1;
    int codeSize = minimumCodeSize + 1;
    int nextCode = clearCode + 2;
    int previous = -1;
    qint64 pixels = 0;
    quint32 bits = 0;
    int bitCount = 0;
    while (pixels < wanted) {
        while (bitCount < codeSize) {
            quint8 byte = 0;
            if (!data.next(byte))
                return pixels;
            bits |= quint32(byte) << bitCount;
            bitCount += 8;
        }
        const int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clearCode) {
            codeSize = minimumCodeSize + 1;
            nextCode = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return pixels;
        if (previous < 0) {
            if (code >= clearCode)
                return pixels;
            pixels += 1;
            previous = code;
            continue;
        }
        quint32 produced;
        if (code < nextCode && (code < clearCode || code > endCode))
            produced = length[size_t(code)];
        else if (code == nextCode)
            produced = length[size_t(previous)] + 1;
        else
            return pixels;
        pixels += produced;
        if (nextCode < 4096) {
            length[size_t(nextCode)] = length[size_t(previous)] + 1;
            ++nextCode;
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
    return pixels;
}

} // namespace

std::optional<PictureDamage> GifDamage(QIODevice &device)
{
    const QByteArray header = device.read(13);
    if (header.size() != 13 || !(header.startsWith("GIF87a") || header.startsWith("GIF89a")))
        return std::nullopt;
    const quint8 screenFlags = quint8(header.at(10));
    if ((screenFlags & 0x80) && device.skip(3 << ((screenFlags & 7) + 1)) != 3 << ((screenFlags & 7) + 1))
        return std::nullopt;
    // Extensions until the first picture; a file that ends before one is no picture at all, which
    // the decoder says itself.
    for (;;) {
        char introducer = 0;
        if (!device.getChar(&introducer))
            return std::nullopt;
        if (introducer == '\x21') {
            char label = 0;
            if (!device.getChar(&label) || !skipSubBlocks(device))
                return std::nullopt;
            continue;
        }
        if (introducer != '\x2c')
            return std::nullopt;
        break;
    }
    const QByteArray descriptor = device.read(9);
    if (descriptor.size() != 9)
        return PictureDamage{0, false};
    const qint64 width = qFromLittleEndian<quint16>(descriptor.constData() + 4);
    const qint64 height = qFromLittleEndian<quint16>(descriptor.constData() + 6);
    const quint8 flags = quint8(descriptor.at(8));
    const bool interlaced = flags & 0x40;
    if (width == 0 || height == 0)
        return std::nullopt;
    if ((flags & 0x80) && device.skip(3 << ((flags & 7) + 1)) != 3 << ((flags & 7) + 1))
        return PictureDamage{interlaced ? -1 : 0, false};
    char minimumCodeSize = 0;
    if (!device.getChar(&minimumCodeSize))
        return PictureDamage{interlaced ? -1 : 0, false};
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return std::nullopt;

    SubBlockReader data(device);
    const qint64 pixels = decodedPixelCount(data, minimumCodeSize, width * height);
    if (pixels >= width * height)
        return std::nullopt;
    // Interlaced rows come in four passes over the picture, so a count of rows says nothing of
    // where they are.
    return PictureDamage{interlaced ? -1 : pixels / width, false};
}

namespace {

constexpr quint32 bmpUncompressed = 0;
constexpr quint32 bmpRunLength8 = 1;
constexpr quint32 bmpRunLength4 = 2;
constexpr quint32 bmpBitFields = 3;
constexpr quint32 bmpAlphaBitFields = 6;

// Rows finished by the run-length data from the device's position: -1 when it reaches its end
// code (the picture is whole, even if it stops early, which the format allows), else the rows done
// when the data ran out.
qint64 runLengthRowsBeforeEnd(QIODevice &device, bool fourBit, qint64 height)
{
    qint64 row = 0;
    for (;;) {
        char pair[2];
        if (device.read(pair, 2) != 2)
            return row;
        const quint8 count = quint8(pair[0]);
        const quint8 value = quint8(pair[1]);
        if (count > 0)
            continue;
        if (value == 0) {
            if (++row >= height)
                return -1;
        } else if (value == 1) {
            return -1;
        } else if (value == 2) {
            char delta[2];
            if (device.read(delta, 2) != 2)
                return row;
            row += quint8(delta[1]);
            if (row >= height)
                return -1;
        } else {
            // A literal run of `value` pixels, padded to a whole 16-bit word.
            qint64 bytes = fourBit ? (value + 1) / 2 : value;
            bytes += bytes & 1;
            if (device.skip(bytes) != bytes)
                return row;
        }
    }
}

} // namespace

std::optional<PictureDamage> BmpDamage(QIODevice &device)
{
    const qint64 fileSize = device.size();
    const QByteArray header = device.read(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return std::nullopt;
    const char *p = header.constData();
    const quint32 dataOffset = qFromLittleEndian<quint32>(p + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(p + 14);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = bmpUncompressed;
    bool fromBottom = true;
    if (infoSize == 12) {
        width = qFromLittleEndian<quint16>(p + 18);
        height = qFromLittleEndian<quint16>(p + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(p + 24);
    } else if (infoSize >= 40 && header.size() == 34) {
        width = std::llabs(qint64(qFromLittleEndian<qint32>(p + 18)));
        const qint64 signedHeight = qFromLittleEndian<qint32>(p + 22);
        fromBottom = signedHeight > 0;
        height = std::llabs(signedHeight);
        bitsPerPixel = qFromLittleEndian<quint16>(p + 28);
        compression = qFromLittleEndian<quint32>(p + 30);
    } else {
        return std::nullopt;
    }
    if (width == 0 || height == 0 || dataOffset > quint64(fileSize))
        return std::nullopt;

    qint64 rows = -1;
    if (compression == bmpUncompressed || compression == bmpBitFields || compression == bmpAlphaBitFields) {
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        if (rowBytes == 0)
            return std::nullopt;
        rows = (fileSize - dataOffset) / rowBytes;
        if (rows >= height)
            return std::nullopt;
    } else if (compression == bmpRunLength8 || compression == bmpRunLength4) {
        if (!device.seek(dataOffset))
            return std::nullopt;
        rows = runLengthRowsBeforeEnd(device, compression == bmpRunLength4, height);
        if (rows < 0)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return PictureDamage{rows, fromBottom};
}
