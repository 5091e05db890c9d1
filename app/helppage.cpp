#include "app/helppage.h"

QString helpSlug(const QString &productName)
{
    QString slug = productName;
    for (QChar &c : slug) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
        else if (c == QLatin1Char(' '))
            c = QLatin1Char('-');
    }
    return slug;
}

QUrl HelpPageUrl(const QString &siteUrl, const QString &productName)
{
    // The slug is one path segment: encoded, so that a "?" or "#" in a name stays part of it.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(helpSlug(productName)));
    return QUrl(siteUrl + QStringLiteral("help/") + segment + QLatin1Char('/'), QUrl::StrictMode);
}
