#include "support/metafilewriter.h"

#include <QtEndian>

#include <cstdint>
#include <initializer_list>

namespace {

// Little-endian writer for the fixed-size fields of both formats.
class LittleEndian
{
public:
    void u16(std::uint16_t v) { append(qToLittleEndian(v)); }
    void u32(std::uint32_t v) { append(qToLittleEndian(v)); }
    void i16(std::int16_t v) { append(qToLittleEndian(v)); }
    void i32(std::int32_t v) { append(qToLittleEndian(v)); }
    QByteArray bytes;

private:
    template <typename T> void append(T v) { bytes.append(reinterpret_cast<const char *>(&v), sizeof v); }
};

constexpr std::uint32_t red = 0x000000FF;   // COLORREF is 0x00BBGGRR
constexpr std::uint32_t blue = 0x00FF0000;

// --- WMF -----------------------------------------------------------------------------------

struct WmfRecord {
    std::uint16_t function;
    std::initializer_list<std::uint16_t> params;
};

QByteArray wmfRecords(std::initializer_list<WmfRecord> records, std::uint32_t &maxRecordWords)
{
    LittleEndian out;
    maxRecordWords = 0;
    for (const WmfRecord &r : records) {
        const std::uint32_t words = 3 + std::uint32_t(r.params.size());
        maxRecordWords = std::max(maxRecordWords, words);
        out.u32(words);
        out.u16(r.function);
        for (std::uint16_t p : r.params)
            out.u16(p);
    }
    return out.bytes;
}

std::uint16_t lo(std::uint32_t v) { return std::uint16_t(v & 0xFFFF); }
std::uint16_t hi(std::uint32_t v) { return std::uint16_t(v >> 16); }

// --- EMF -----------------------------------------------------------------------------------

void emfRecord(LittleEndian &out, std::uint32_t type, std::initializer_list<std::uint32_t> params)
{
    out.u32(type);
    out.u32(8 + 4 * std::uint32_t(params.size()));
    for (std::uint32_t p : params)
        out.u32(p);
}

} // namespace

QByteArray makeTestWmf()
{
    enum : std::uint16_t {
        SetWindowOrg = 0x020B, SetWindowExt = 0x020C, CreateBrushIndirect = 0x02FC,
        CreatePenIndirect = 0x02FA, SelectObject = 0x012D,
        Rectangle = 0x041B, Ellipse = 0x0418, Eof = 0x0000,
    };
    constexpr std::uint16_t penNull = 5;
    std::uint32_t maxRecord = 0;
    // Each object takes the lowest free slot: the pen 0, the brushes 1 and 2.
    const QByteArray body = wmfRecords({
        {SetWindowOrg, {0, 0}},
        {SetWindowExt, {100, 200}},
        {CreatePenIndirect, {penNull, 0, 0, 0, 0}},
        {SelectObject, {0}},
        {CreateBrushIndirect, {0, lo(red), hi(red), 0}},
        {SelectObject, {1}},
        {Rectangle, {100, 100, 0, 0}},            // bottom, right, top, left
        {CreateBrushIndirect, {0, lo(blue), hi(blue), 0}},
        {SelectObject, {2}},
        {Ellipse, {100, 200, 0, 100}},
        {Eof, {}},
    }, maxRecord);

    LittleEndian out;
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum of the
    // ten words before it.
    LittleEndian placeable;
    placeable.u32(0x9AC6CDD7);
    placeable.u16(0);
    for (std::int16_t v : {0, 0, 200, 100})
        placeable.i16(v);
    placeable.u16(96);
    placeable.u32(0);
    std::uint16_t checksum = 0;
    for (qsizetype i = 0; i < placeable.bytes.size(); i += 2)
        checksum ^= qFromLittleEndian<std::uint16_t>(placeable.bytes.constData() + i);
    placeable.u16(checksum);
    out.bytes = placeable.bytes;

    // Metafile header: memory metafile, 9 words, version 3.0, size in words, 3 objects.
    out.u16(1);
    out.u16(9);
    out.u16(0x0300);
    out.u32(9 + std::uint32_t(body.size() / 2));
    out.u16(3);
    out.u32(maxRecord);
    out.u16(0);
    out.bytes.append(body);
    return out.bytes;
}

QByteArray makeTestEmf()
{
    enum : std::uint32_t {
        Header = 1, Eof = 14, SelectObject = 37, CreatePen = 38, CreateBrushIndirect = 39,
        Ellipse = 42, Rectangle = 43,
    };
    constexpr std::uint32_t penNull = 5;

    LittleEndian body;
    emfRecord(body, CreatePen, {1, penNull, 0, 0, 0});
    emfRecord(body, SelectObject, {1});
    emfRecord(body, CreateBrushIndirect, {2, 0, red, 0});
    emfRecord(body, SelectObject, {2});
    emfRecord(body, Rectangle, {0, 0, 100, 100});   // left, top, right, bottom
    emfRecord(body, CreateBrushIndirect, {3, 0, blue, 0});
    emfRecord(body, SelectObject, {3});
    emfRecord(body, Ellipse, {100, 0, 200, 100});
    emfRecord(body, Eof, {0, 16, 20});
    const std::uint32_t records = 10;  // the nine above and the header

    constexpr std::uint32_t headerSize = 88;
    LittleEndian out;
    out.u32(Header);
    out.u32(headerSize);
    for (std::int32_t v : {0, 0, 199, 99})       // bounds in pixels, inclusive
        out.i32(v);
    for (std::int32_t v : {0, 0, 5291, 2645})    // frame in 0.01 mm: 200 x 100 px at 96 dpi
        out.i32(v);
    out.u32(0x464D4520);                          // " EMF"
    out.u32(0x00010000);
    out.u32(headerSize + std::uint32_t(body.bytes.size()));
    out.u32(records);
    out.u16(4);                                   // handles: three objects and the reserved 0
    out.u16(0);
    out.u32(0);                                   // no description
    out.u32(0);
    out.u32(0);                                   // no palette
    out.i32(1920);                                // reference device: 1920 x 1080 px ...
    out.i32(1080);
    out.i32(508);                                 // ... on 508 x 286 mm, about 96 dpi
    out.i32(286);
    out.bytes.append(body.bytes);
    return out.bytes;
}
