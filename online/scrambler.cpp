#include "online/scrambler.h"

#include <cstdint>

namespace {

// Changing any of these turns every stored address into garbage.
constexpr std::uint16_t seed = 0x6D2B;
constexpr std::uint16_t multiplier = 0xC3A5;
constexpr std::uint16_t addend = 0x1F39;

// Both directions feed the key with the scrambled byte. Unsigned throughout: the 16-bit operands
// would otherwise be promoted to int, whose product overflows; the low 16 bits are the same.
std::uint16_t nextKey(std::uint16_t key, std::uint8_t scrambled)
{
    const std::uint32_t sum = std::uint32_t{key} + scrambled;
    return static_cast<std::uint16_t>(sum * multiplier + addend);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString ScrambleText(const QString &text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QString hex;
    std::uint16_t key = seed;
    for (const char c : text.toUtf8()) {
        const auto scrambled = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (key >> 8));
        key = nextKey(key, scrambled);
        hex.append(QLatin1Char(hexDigits[scrambled >> 4]));
        hex.append(QLatin1Char(hexDigits[scrambled & 0x0F]));
    }
    return hex;
}

QString UnscrambleText(const QString &hex)
{
    QByteArray plain;
    std::uint16_t key = seed;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return {};
        const auto scrambled = static_cast<std::uint8_t>(high * 16 + low);
        plain.append(static_cast<char>(scrambled ^ (key >> 8)));
        key = nextKey(key, scrambled);
    }
    return QString::fromUtf8(plain);
}
