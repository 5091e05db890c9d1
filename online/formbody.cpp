/*
 * Turns name=value lines into a form body, percent-encoding names and values byte by byte from
 * their UTF-8 form.
 */
#include "online/formbody.h"

namespace {

void appendEncoded(QByteArray &out, const QString &text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '*' || byte == '-' || byte == '.' || byte == '_') {
            out.append(c);
        } else if (byte == ' ') {
            out.append('+');
        } else {
            out.append('%');
            // High nibble first: "é" is UTF-8 C3 A9 and becomes "%C3%A9".
            out.append(hexDigits[byte >> 4]);
            out.append(hexDigits[byte & 0x0F]);
        }
    }
}

} // namespace

QByteArray EncodeFormBody(const QStringList &lines)
{
    QByteArray body;
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        // -1 (no "=") and 0 (empty name) both skip the line, so "plain" and "=x" are dropped.
        if (equals < 1)
            continue;
        if (!body.isEmpty())
            body.append('&');
        appendEncoded(body, line.left(equals));
        body.append('=');
        appendEncoded(body, line.mid(equals + 1));
    }
    return body;
}
