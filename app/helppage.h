#pragma once
// The address of the online help page: the home page + "help/" + the product's slug + "/".

#include <QString>
#include <QUrl>

// The product name with A to Z lower-cased (other characters as they are) and blanks as "-".
QString helpSlug(const QString &productName);

// siteUrl is the home page address, ending in "/".
QUrl HelpPageUrl(const QString &siteUrl, const QString &productName);
