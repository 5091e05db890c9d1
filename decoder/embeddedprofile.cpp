/*
 * Finds the ICC colour profile embedded in a JPEG, PNG or TIFF file, chosen by its first bytes,
 * without decoding the picture. Each reader walks its own container: JPEG markers, PNG chunks or
 * the first TIFF directory. It reads through Bytes, which works at absolute offsets and caps every
 * read at maxProfileBytes. Any malformed or inconsistent structure gives an empty profile rather
 * than an error, and the device's position is put back afterwards so a loader can read the same
 * device next.
 */
#include "decoder/embeddedprofile.h"

#include "compositing/colourprofile.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <map>

namespace {

// Far beyond any real profile (the largest printer profiles are a few megabytes); a larger claim
// is a damaged or hostile file.
constexpr qint64 maxProfileBytes = 32 << 20;

// Reads at given places of the device; an answer shorter than asked means the file ends there.
class Bytes
{
public:
    explicit Bytes(QIODevice &device)
        : m_device(device)
    {
    }
    QByteArray at(qint64 offset, qint64 length) const
    {
        // A negative or oversized request, or a failed seek, gives empty bytes, which every caller
        // treats as the file ending there.
        if (offset < 0 || length < 0 || length > maxProfileBytes || !m_device.seek(offset))
            return {};
        return m_device.read(length);
    }

private:
    QIODevice &m_device;
};

QByteArray jpegProfile(const Bytes &bytes)
{
    // APP2 markers "ICC_PROFILE\0", then the marker's number and how many there are, both from 1.
    static const QByteArray signature("ICC_PROFILE", 12);
    // Pieces are keyed by their number, so the map's order joins them correctly even when the
    // markers come out of order.
    std::map<int, QByteArray> pieces;
    int count = 0;
    // Offset 2 skips the start-of-image marker; each step reads two marker bytes and a big-endian
    // length that counts itself but not the marker.
    qint64 offset = 2;
    qint64 total = 0;
    for (;;) {
        QByteArray marker = bytes.at(offset, 4);
        // Fill bytes may stand before a marker.
        while (marker.size() == 4 && uchar(marker[0]) == 0xff && uchar(marker[1]) == 0xff) {
            ++offset;
            marker = bytes.at(offset, 4);
        }
        if (marker.size() < 4 || uchar(marker[0]) != 0xff)
            break;
        const uchar type = uchar(marker[1]);
        // The profile comes before the picture data; start of scan, end of image or a marker
        // without a length ends the search.
        if (type == 0xda || type == 0xd9 || type == 0x01 || (type >= 0xd0 && type <= 0xd8))
            break;
        const int length = qFromBigEndian<quint16>(marker.constData() + 2);
        if (length < 2)
            break;
        if (type == 0xe2 && length >= 2 + 14) {
            const QByteArray payload = bytes.at(offset + 4, length - 2);
            if (payload.size() == length - 2 && payload.startsWith(signature)) {
                const int number = uchar(payload[12]);
                const int markers = uchar(payload[13]);
                // A zero or out-of-range number, a count that disagrees with earlier markers, or a
                // repeated number makes the whole profile unusable.
                if (number == 0 || number > markers || (count != 0 && markers != count) || pieces.count(number))
                    return {};
                count = markers;
                total += payload.size() - 14;
                if (total > maxProfileBytes)
                    return {};
                pieces.emplace(number, payload.mid(14));
            }
        }
        // For example, a marker at offset 2 with length 16 puts the next marker at 2 + 2 + 16 =
        // 20.
        offset += 2 + length;
    }
    // With numbers limited to 1..count and no repeats, matching sizes means every piece was seen;
    // a profile missing any piece is dropped.
    if (count == 0 || int(pieces.size()) != count)
        return {};
    QByteArray profile;
    for (const auto &[number, piece] : pieces)
        profile += piece;
    return profile;
}

QByteArray inflated(const QByteArray &compressed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray result;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // Output grows 64 KiB at a time and stops once it reaches maxProfileBytes; a stream not
        // finished by then counts as failed, since only Z_STREAM_END returns data.
        if (result.size() >= maxProfileBytes)
            break;
        const qsizetype done = result.size();
        result.resize(done + 65536);
        stream.next_out = reinterpret_cast<Bytef *>(result.data() + done);
        stream.avail_out = 65536;
        status = inflate(&stream, Z_NO_FLUSH);
        result.resize(done + 65536 - qsizetype(stream.avail_out));
        // No input is left, yet the stream has not ended: the data is cut short.
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? result : QByteArray();
}

QByteArray pngProfile(const Bytes &bytes)
{
    // Chunks before the picture data; cICP outranks iCCP, which outranks sRGB.
    qint64 offset = 8;
    QByteArray icc;
    for (;;) {
        const QByteArray header = bytes.at(offset, 8);
        if (header.size() < 8)
            break;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4);
        // A length with the top bit set is invalid in PNG, and refusing it keeps the offset
        // arithmetic in range.
        if (length > 0x7fffffffu || type == "IDAT" || type == "IEND")
            break;
        if (type == "cICP" && length == 4) {
            const QByteArray points = bytes.at(offset + 8, 4);
            if (points.size() == 4)
                return ProfileFromCodePoints(uchar(points[0]), uchar(points[1]));
        } else if (type == "iCCP" && icc.isEmpty() && length <= maxProfileBytes) {
            // A name of 1 to 79 Latin-1 characters, a zero, the compression method (0), zlib data.
            const QByteArray data = bytes.at(offset + 8, length);
            const qsizetype end = data.indexOf('\0');
            // The name must be 1 to 79 bytes and be followed by a compression byte of 0.
            if (data.size() == qsizetype(length) && end >= 1 && end <= 79 && end + 1 < data.size() && data[end + 1] == 0)
                icc = inflated(data.mid(end + 2));
        }
        // A chunk is its length, type, data and a four-byte CRC, so a chunk of length 13 at offset
        // 8 is followed by one at 33.
        offset += 12 + qint64(length);
    }
    return icc;
}

QByteArray tiffProfile(const Bytes &bytes)
{
    const QByteArray header = bytes.at(0, 16);
    if (header.size() < 8)
        return {};
    const bool little = header.startsWith("II");
    const auto u16 = [little](const char *p) { return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p); };
    const auto u32 = [little](const char *p) { return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p); };
    const auto u64 = [little](const char *p) { return little ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p); };
    const quint16 version = u16(header.constData() + 2);
    // Version 42 is classic TIFF; 43 is BigTIFF, whose 16-byte header holds an 8-byte directory
    // offset.
    const bool big = version == 43;
    if (version != 42 && !(big && header.size() == 16))
        return {};
    const quint64 directory = big ? u64(header.constData() + 8) : u32(header.constData() + 4);
    // The offset and the entry count are bounded, so the table read stays small: at most 4096 × 20
    // = 81,920 bytes.
    if (directory > quint64(1) << 40)
        return {};
    const QByteArray countBytes = bytes.at(qint64(directory), big ? 8 : 2);
    if (countBytes.size() < (big ? 8 : 2))
        return {};
    const quint64 entries = big ? u64(countBytes.constData()) : u16(countBytes.constData());
    const int entryBytes = big ? 20 : 12;
    if (entries > 4096)
        return {};
    const QByteArray table = bytes.at(qint64(directory) + (big ? 8 : 2), qint64(entries) * entryBytes);
    for (quint64 i = 0; i < entries && qint64((i + 1) * entryBytes) <= table.size(); ++i) {
        const char *entry = table.constData() + i * entryBytes;
        // Tag 34675 holds the profile, as bytes of type UNDEFINED (7) or BYTE (1).
        if (u16(entry) != 34675)
            continue;
        const quint16 type = u16(entry + 2);
        const quint64 count = big ? u64(entry + 4) : u32(entry + 4);
        // The first profile tag decides. A wrong type, fewer than 128 bytes (less than a profile
        // header) or too many bytes returns empty without looking further.
        if ((type != 7 && type != 1) || count < 128 || count > quint64(maxProfileBytes))
            return {};
        const quint64 at = big ? u64(entry + 12) : u32(entry + 8);
        const QByteArray profile = bytes.at(qint64(at), qint64(count));
        return profile.size() == qint64(count) ? profile : QByteArray();
    }
    return {};
}

} // namespace

QByteArray EmbeddedColourProfile(QIODevice &file)
{
    const qint64 position = file.pos();
    const Bytes bytes(file);
    const QByteArray head = bytes.at(0, 8);
    QByteArray profile;
    if (head.startsWith("\xff\xd8"))
        profile = jpegProfile(bytes);
    else if (head.startsWith("\x89PNG\r\n\x1a\n"))
        profile = pngProfile(bytes);
    else if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4)) || head.startsWith(QByteArrayView("II+\0", 4))
             || head.startsWith(QByteArrayView("MM\0+", 4)))
        profile = tiffProfile(bytes);
    file.seek(position);
    return profile;
}

QByteArray EmbeddedColourProfile(const QByteArray &file)
{
    // The bytes are read through a read-only buffer over a local QByteArray, so the device
    // overload can seek in them.
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return EmbeddedColourProfile(buffer);
}
