// The reply's version against the running one: input is the offered version, a line break, and
// the running version.

#include "fuzzcheck.h"
#include "online/updatedecision.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdint>

namespace {

// Written apart from the code under test: blanks, a sign, digits, and a value within 32 bits.
bool readsAsWholeNumber(const QString &text)
{
    // Matched against the whole text: only leading spaces, one optional sign, and leading zeros
    // kept out of the captured digits. "  -007" gives sign "-" and digits "7"; a trailing space or
    // a point gives no match.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral(" *([+-]?)0*([0-9]+)")));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return false;
    const QString digits = match.captured(2);
    // More than ten significant digits is always outside 32 bits, and this cut keeps toLongLong
    // within its range.
    if (digits.size() > 10)
        return false;
    const qint64 value = digits.toLongLong();
    // A minus allows one more than a plus: "-2147483648" is accepted, "2147483648" is not.
    return match.captured(1) == QLatin1String("-") ? value <= 2147483648LL : value <= 2147483647LL;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\n');
    const QString offered = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    // Without a line break the whole input is the offered version and the running one is "2.2".
    const QString running = split < 0 ? QStringLiteral("2.2") : QString::fromUtf8(bytes.mid(split + 1));

    FUZZ_CHECK(IsWholeNumber(offered) == readsAsWholeNumber(offered));

    // Points are removed before the number check, so "2.3" is judged as "23".
    const QString withoutPoints = QString(offered).remove(QLatin1Char('.'));
    for (const bool firstOfDay : {false, true}) {
        for (const int count : {1, 3, 4}) {
            ThrottleStep step;
            step.contact = true;
            step.firstOfDay = firstOfDay;
            step.count = count;
            const bool wanted = UpdateWanted(offered, running, 1, step);
            const bool expected = offered != running && readsAsWholeNumber(withoutPoints)
                                  && (firstOfDay || count <= dailyAnnouncementLimit);
            FUZZ_CHECK(wanted == expected);
            FUZZ_CHECK(!UpdateWanted(offered, running, 0, step));
            FUZZ_CHECK(!UpdateWanted(offered, offered, 1, step));
        }
    }
    return 0;
}
