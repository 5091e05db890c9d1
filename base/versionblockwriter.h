#pragma once
// Lays out a version block: the fixed file version, one string table and its translation entry,
// in the tree shape of a Windows version resource (little-endian, UTF-16 keys and texts, every
// node 4-byte aligned). Works at compile time, so the build can place the block in the program.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct VersionText {
    std::u16string_view key;    // "CompanyName", "FileVersion", ...
    std::u16string_view value;
};

struct VersionBlockContent {
    std::array<std::uint16_t, 4> fileVersion;     // major, minor, patch, build
    std::array<std::uint16_t, 4> productVersion;
    std::uint16_t language;                       // 0x0409: US English
    std::uint16_t codePage;                       // 0x04E4: 1252
    std::span<const VersionText> texts;
};

namespace versionblock {

inline constexpr std::uint32_t fixedInfoSignature = 0xFEEF04BD;
inline constexpr std::uint16_t fixedInfoSize = 52;  // thirteen 32-bit words
inline constexpr std::uint16_t binaryNode = 0;
inline constexpr std::uint16_t textNode = 1;

// Writes into data, or only counts when data is null.
struct ByteSink {
    unsigned char *data = nullptr;
    std::size_t size = 0;

    constexpr void put8(unsigned v)
    {
        if (data)
            data[size] = static_cast<unsigned char>(v);
        ++size;
    }
    constexpr void put16(unsigned v)
    {
        put8(v & 0xFF);
        put8((v >> 8) & 0xFF);
    }
    constexpr void put32(std::uint32_t v)
    {
        put16(v & 0xFFFF);
        put16(v >> 16);
    }
    constexpr void putText(std::u16string_view text)
    {
        for (char16_t c : text)
            put16(c);
        put16(0);
    }
    constexpr void align4()
    {
        while (size % 4)
            put8(0);
    }
};

// A node is: length, value length, type, key, padding, value, padding, children. The length
// covers the node and its children and is filled in when the node is closed.
constexpr std::size_t openNode(ByteSink &out, std::u16string_view key, std::size_t valueLength, std::uint16_t type)
{
    out.align4();
    const std::size_t start = out.size;
    out.put16(0);
    out.put16(static_cast<unsigned>(valueLength));
    out.put16(type);
    out.putText(key);
    out.align4();
    return start;
}

constexpr void closeNode(ByteSink &out, std::size_t start)
{
    if (out.data) {
        const std::size_t length = out.size - start;
        out.data[start] = static_cast<unsigned char>(length & 0xFF);
        out.data[start + 1] = static_cast<unsigned char>((length >> 8) & 0xFF);
    }
}

constexpr std::uint32_t high(const std::array<std::uint16_t, 4> &v) { return std::uint32_t(v[0]) << 16 | v[1]; }
constexpr std::uint32_t low(const std::array<std::uint16_t, 4> &v) { return std::uint32_t(v[2]) << 16 | v[3]; }

constexpr void write(ByteSink &out, const VersionBlockContent &content)
{
    const std::size_t root = openNode(out, u"VS_VERSION_INFO", fixedInfoSize, binaryNode);
    out.put32(fixedInfoSignature);
    out.put32(0x00010000);  // layout version 1.0
    out.put32(high(content.fileVersion));
    out.put32(low(content.fileVersion));
    out.put32(high(content.productVersion));
    out.put32(low(content.productVersion));
    out.put32(0x3F);  // flags mask
    out.put32(0);     // flags: a release build
    out.put32(0);     // operating system: unspecified
    out.put32(1);     // file type: application
    out.put32(0);     // subtype
    out.put32(0);     // date, high and low
    out.put32(0);

    // The string table is named by its translation as eight hexadecimal digits.
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    const std::uint32_t translation = std::uint32_t(content.language) << 16 | content.codePage;
    char16_t tableKey[8] = {};
    for (int i = 0; i < 8; ++i)
        tableKey[i] = digits[(translation >> (28 - 4 * i)) & 0xF];

    const std::size_t stringInfo = openNode(out, u"StringFileInfo", 0, textNode);
    const std::size_t table = openNode(out, std::u16string_view(tableKey, 8), 0, textNode);
    for (const VersionText &text : content.texts) {
        // Value length of a text counts UTF-16 units, its terminating zero included.
        const std::size_t entry = openNode(out, text.key, text.value.size() + 1, textNode);
        out.putText(text.value);
        closeNode(out, entry);
    }
    closeNode(out, table);
    closeNode(out, stringInfo);

    const std::size_t varInfo = openNode(out, u"VarFileInfo", 0, textNode);
    const std::size_t var = openNode(out, u"Translation", 4, binaryNode);
    out.put16(content.language);
    out.put16(content.codePage);
    closeNode(out, var);
    closeNode(out, varInfo);

    closeNode(out, root);
}

}  // namespace versionblock

constexpr std::size_t versionBlockSize(const VersionBlockContent &content)
{
    versionblock::ByteSink counter;
    versionblock::write(counter, content);
    return counter.size;
}

template<std::size_t Size>
constexpr std::array<unsigned char, Size> versionBlockBytes(const VersionBlockContent &content)
{
    std::array<unsigned char, Size> bytes{};
    versionblock::ByteSink sink{bytes.data()};
    versionblock::write(sink, content);
    return bytes;
}
