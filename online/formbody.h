#pragma once
// Encodes name=value lines as an HTML form body (application/x-www-form-urlencoded, UTF-8).

#include <QByteArray>
#include <QStringList>

// Each line is split at its first "=": the name before it, the value after it (further "="
// belong to the value). Lines with no name before an "=" are left out. Names and values are
// percent-encoded separately: ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte of the UTF-8 text becomes "%" and two upper-case hex digits. Pairs are
// joined with "&" in list order.
QByteArray EncodeFormBody(const QStringList &lines);
