/*
 * Computes the update check's decisions from their inputs alone. NextThrottleStep runs first and
 * gates contact, SplitReplyLines reads the reply, and UpdateWanted combines version, setting and
 * throttle step, testing the version with IsWholeNumber.
 */
#include "online/updatedecision.h"

#include <limits>

ThrottleStep NextThrottleStep(const QString &lastCheck, int count, const QString &today)
{
    ThrottleStep step;
    // Same date with count 4 gives contact and count 5; count 5 gives no contact; any other stored
    // date restarts at 1.
    step.firstOfDay = lastCheck != today;
    if (!step.firstOfDay && count >= dailyContactLimit)
        return step;
    step.contact = true;
    step.count = step.firstOfDay ? 1 : count + 1;
    return step;
}

bool IsWholeNumber(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    if (at == text.size())
        return false;
    // "-2147483648" passes and "2147483648" fails; the 64-bit sum stops at the first digit past
    // the bound, so it never overflows.
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (value > limit)
            return false;
    }
    return true;
}

QStringList SplitReplyLines(const QString &reply)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < reply.size(); ++at) {
        const QChar c = reply.at(at);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(reply.mid(start, at - start));
        // A CR right before an LF is one break: "a\r\nb" gives "a" and "b", and "a\n\nb" keeps an
        // empty middle line.
        if (c == QLatin1Char('\r') && at + 1 < reply.size() && reply.at(at + 1) == QLatin1Char('\n'))
            ++at;
        start = at + 1;
    }
    if (start < reply.size())
        lines.append(reply.mid(start));
    return lines;
}

bool UpdateWanted(const QString &newVersion, const QString &runningVersion, int showUpdate,
                  const ThrottleStep &step)
{
    if (newVersion == runningVersion)
        return false;
    // Points go first, so "1.2.3" tests as "123".
    if (!IsWholeNumber(QString(newVersion).remove(QLatin1Char('.'))))
        return false;
    if (showUpdate != 1)
        return false;
    return step.firstOfDay || step.count <= dailyAnnouncementLimit;
}
