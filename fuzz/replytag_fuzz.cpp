// The update service's reply: split into lines, then the tagged values read out of them. Input is
// the reply; with a zero byte in it, the part before is the tag and the part after the reply.

#include "fuzzcheck.h"
#include "online/replytag.h"
#include "online/updatedecision.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QStringList tags = split < 0 ? QStringList{QStringLiteral("version"), QStringLiteral("url")}
                                       : QStringList{QString::fromUtf8(bytes.left(split))};
    const QString reply = QString::fromUtf8(split < 0 ? bytes : bytes.mid(split + 1));

    const QStringList lines = SplitReplyLines(reply);
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        for (const QString &tag : tags) {
            const QString value = ExtractTag(line, tag);
            if (!value.isEmpty()) {
                const QString name = tag.toLower();
                FUZZ_CHECK(line == QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name
                                       + QLatin1Char('>'));
            }
        }
    }
    // Nothing of the reply is lost but its line breaks.
    qsizetype characters = 0;
    for (const QString &line : lines)
        characters += line.size();
    FUZZ_CHECK(characters == reply.size() - reply.count(QLatin1Char('\r')) - reply.count(QLatin1Char('\n')));
    return 0;
}
