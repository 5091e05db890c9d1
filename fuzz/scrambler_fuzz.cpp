// The stored download address: any text read back as hex, and any text scrambled and read back.

#include "fuzzcheck.h"
#include "online/scrambler.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    // Hex of any length reads back as something; anything else as nothing.
    static const QRegularExpression hexDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]*")));
    const QString plain = UnscrambleText(text);
    if (hexDigits.match(text).hasMatch())
        FUZZ_CHECK(plain.isEmpty() == (text.size() < 2));

    const QString scrambled = ScrambleText(text);
    FUZZ_CHECK(scrambled.size() == 2 * text.toUtf8().size());
    FUZZ_CHECK(UnscrambleText(scrambled) == text);
    FUZZ_CHECK(UnscrambleText(scrambled.toLower()) == text);
    return 0;
}
