/*
 * Cuts the value out of a reply line framed by the tag: "<version>2.1</version>" with tag
 * "Version" gives "2.1".
 */
#include "online/replytag.h"

QString ExtractTag(const QString &line, const QString &tag)
{
    if (line.isEmpty() || tag.isEmpty())
        return {};
    const QString opening = QLatin1Char('<') + tag.toLower() + QLatin1Char('>');
    const QString closing = QStringLiteral("</") + tag.toLower() + QLatin1Char('>');
    if (!line.startsWith(opening) || !line.endsWith(closing))
        return {};
    return line.mid(opening.size(), line.size() - opening.size() - closing.size());
}
