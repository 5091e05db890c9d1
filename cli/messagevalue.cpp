#include "cli/messagevalue.h"

namespace {

constexpr qsizetype keptStart = 40;
constexpr qsizetype keptEnd = 16;

} // namespace

QString valueForMessage(const QString &value)
{
    if (value.size() <= keptStart + keptEnd + 1)
        return value;
    // Whole characters only: a surrogate pair is not split at either cut.
    qsizetype start = keptStart;
    if (value.at(start - 1).isHighSurrogate())
        --start;
    qsizetype end = value.size() - keptEnd;
    if (value.at(end).isLowSurrogate())
        ++end;
    return value.left(start) + QChar(0x2026) + value.mid(end);
}
