/*
 * Keeps the messages of one update check in one global record, joined by two carriage returns; a
 * message made only of blanks, or an empty one, leaves the record untouched.
 */
#include "online/errorlog.h"

ErrorRecord ErrorLog;

namespace {

bool isBlank(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

void ErrorRecord::Append(const QString &message)
{
    bool blank = true;
    for (const QChar c : message) {
        if (!isBlank(c)) {
            blank = false;
            break;
        }
    }
    if (blank)
        return;
    HasError = true;
    if (Text.isEmpty())
        Text = message;
    else
        Text += QStringLiteral("\r\r") + message;
}

void ErrorRecord::Clear()
{
    HasError = false;
    Text.clear();
}
