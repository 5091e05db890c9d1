#pragma once
// The one lookup every user-visible text passes through, keyed by its English text.

#include <QString>
#include <QStringList>

QString Translate(const QString &text);

// The process-wide table and its switch. Nothing in the program fills them, so every text is
// shown as written; they exist so that a translation can be dropped in later.
void setTranslationTable(const QString &switchText, const QStringList &lines);
