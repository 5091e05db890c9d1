/*
 * Walks the record chain of an EMF or WMF held in memory, checking header fields against the
 * file's length and each record's size against the declared length or the header's largest record.
 * Each check gives either a translated reason or the picture's size at 96 pixels per inch and the
 * number of bytes through the end record. PaddedMetafileCopy then copies exactly those bytes with
 * zeros after them.
 */
#include "decoder/metafileheader.h"

#include "base/translate.h"

#include <QtEndian>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr double screenDpi = 96.0;
// Zeros after the copied bytes, so a read up to 64 bytes past the last record finds zeros.
constexpr qsizetype paddingBytes = 64;

// These read without bounds checks; every caller checks the size first.
quint32 u32(QByteArrayView data, qsizetype offset) { return qFromLittleEndian<quint32>(data.data() + offset); }
qint32 i32(QByteArrayView data, qsizetype offset) { return qFromLittleEndian<qint32>(data.data() + offset); }
quint16 u16(QByteArrayView data, qsizetype offset) { return qFromLittleEndian<quint16>(data.data() + offset); }
qint16 i16(QByteArrayView data, qsizetype offset) { return qFromLittleEndian<qint16>(data.data() + offset); }

// Width, height and length stay 0, so a refused check carries only its reason.
MetafileCheck refuse(const char *reason)
{
    MetafileCheck check;
    check.problem = Translate(QString::fromLatin1(reason));
    return check;
}

// A length in hundredths of a millimetre (EMF) or in units of 1/inch (WMF) as screen pixels.
qint64 pixels(double length, double unitsPerInch)
{
    // fabs keeps a frame given right to left positive; e.g. an EMF frame 2540 wide (one inch)
    // gives 2540 × 96 / 2540 = 96 pixels, and a WMF 2880 units wide at 1440 per inch gives 192.
    return qint64(std::llround(std::fabs(length) * screenDpi / unitsPerInch));
}

} // namespace

MetafileCheck CheckEnhancedMetafile(QByteArrayView data)
{
    constexpr qsizetype headerSize = 88;
    constexpr quint32 headerType = 1;
    constexpr quint32 endType = 14;
    constexpr quint32 endSize = 20;
    constexpr quint32 signature = 0x464D4520; // " EMF"
    const char *notEmf = "the file is not a valid enhanced metafile";

    if (data.size() < headerSize || u32(data, 0) != headerType || u32(data, 40) != signature)
        return refuse(notEmf);
    const quint32 headerRecord = u32(data, 4);
    const quint32 declaredBytes = u32(data, 48);
    const quint32 declaredRecords = u32(data, 52);
    // The header record must hold the 88 fixed bytes, keep 4-byte alignment and lie inside the
    // data.
    if (headerRecord < headerSize || headerRecord % 4 != 0 || headerRecord > quint64(data.size()))
        return refuse(notEmf);
    if (quint64(declaredBytes) > quint64(data.size()))
        return refuse("the enhanced metafile is shorter than its header says");
    // Room is needed for the header record and a 20-byte end record: a 108-byte header needs at
    // least 128 declared bytes.
    if (declaredBytes % 4 != 0 || quint64(declaredBytes) < quint64(headerRecord) + endSize)
        return refuse(notEmf);

    // Texts and the pixel format the header points at must lie inside the header record.
    const auto insideHeader = [headerRecord](quint64 offset, quint64 length) {
        // An empty text is accepted wherever it points; otherwise it must start past the 88 fixed
        // bytes.
        return length == 0 || (offset >= quint64(headerSize) && offset + length <= headerRecord);
    };
    // The count at 60 is in 16-bit characters, hence doubled.
    if (!insideHeader(u32(data, 64), 2 * quint64(u32(data, 60))))
        return refuse(notEmf);
    // Only header records of 100 bytes or more have the fields at 88 and 92.
    if (headerRecord >= 100 && !insideHeader(u32(data, 92), u32(data, 88)))
        return refuse(notEmf);

    quint64 offset = headerRecord;
    quint64 records = 1;
    qsizetype end = 0;
    while (end == 0) {
        // Bounded by the declared length, which is no more than the data, so every read stays
        // inside the data.
        if (offset + 8 > declaredBytes)
            return refuse("the enhanced metafile has no end record");
        const quint32 type = u32(data, qsizetype(offset));
        const quint32 size = u32(data, qsizetype(offset + 4));
        // A size of at least 8 means each step advances, so the walk ends.
        if (size < 8 || size % 4 != 0 || offset + size > declaredBytes)
            return refuse("a record of the enhanced metafile does not fit in the file");
        ++records;
        if (type == headerType)
            return refuse(notEmf);
        if (type == endType) {
            if (size < endSize)
                return refuse(notEmf);
            end = qsizetype(offset + size);
        }
        offset += size;
    }
    // More records than declared are accepted; only fewer are refused.
    if (declaredRecords > records)
        return refuse("the enhanced metafile holds fewer records than its header says");

    MetafileCheck check;
    // The frame, in hundredths of a millimetre, gives the picture's size on the screen.
    check.width = pixels(double(i32(data, 32)) - double(i32(data, 24)), 2540.0);
    check.height = pixels(double(i32(data, 36)) - double(i32(data, 28)), 2540.0);
    // The declared length, so bytes after the end record up to it go to the library too.
    check.length = qsizetype(declaredBytes);
    return check;
}

MetafileCheck CheckWindowsMetafile(QByteArrayView data)
{
    constexpr quint32 placeableKey = 0x9AC6CDD7;
    constexpr qsizetype placeableSize = 22;
    constexpr qsizetype headerSize = 18;
    const char *notWmf = "the file is not a valid Windows metafile";

    MetafileCheck check;
    qsizetype start = 0;
    if (data.size() >= 4 && u32(data, 0) == placeableKey) {
        if (data.size() < placeableSize)
            return refuse(notWmf);
        const quint16 unitsPerInch = u16(data, 14);
        // Zero would divide by zero in pixels().
        if (unitsPerInch == 0)
            return refuse(notWmf);
        // Without this block width and height stay 0.
        check.width = pixels(double(i16(data, 10)) - double(i16(data, 6)), unitsPerInch);
        check.height = pixels(double(i16(data, 12)) - double(i16(data, 8)), unitsPerInch);
        start = placeableSize;
    }
    if (data.size() < start + headerSize)
        return refuse(notWmf);
    const quint16 type = u16(data, start);
    // The word at start + 2 must say the header is 9 words.
    if ((type != 1 && type != 2) || u16(data, start + 2) != headerSize / 2)
        return refuse(notWmf);
    // Sizes here count 16-bit words. The reader sizes its record buffer by the header's largest
    // record, so no record may be larger than that, and that no larger than the file.
    const quint64 largestRecord = 2 * quint64(u32(data, start + 12));
    // The count at start + 12 is in 16-bit words, hence doubled.
    if (largestRecord > quint64(data.size()))
        return refuse("the Windows metafile's header does not match its records");

    quint64 offset = quint64(start + headerSize);
    qsizetype end = 0;
    while (end == 0) {
        // Each record needs at least 4 size bytes and a 2-byte function.
        if (offset + 6 > quint64(data.size()))
            return refuse("the Windows metafile has no end record");
        const quint64 size = 2 * quint64(u32(data, qsizetype(offset)));
        const quint16 function = u16(data, qsizetype(offset + 4));
        if (size < 6 || offset + size > quint64(data.size()))
            return refuse("a record of the Windows metafile does not fit in the file");
        if (size > largestRecord)
            return refuse("the Windows metafile's header does not match its records");
        offset += size;
        // Function 0 ends the walk; end counts the placeable header too: 22 + 18 + a 6-byte end
        // record gives 46.
        if (function == 0)
            end = qsizetype(offset);
    }
    check.length = end;
    return check;
}

QByteArray PaddedMetafileCopy(QByteArrayView data, qsizetype length)
{
    // When length exceeds the data, only the data is copied and the rest stays zero.
    QByteArray copy(length + paddingBytes, '\0');
    std::memcpy(copy.data(), data.data(), size_t(std::min(length, data.size())));
    return copy;
}
