/*
 * Looks texts up in a process-wide list of lines shaped "{English}translation", and is bypassed
 * entirely while the switch text is empty.
 */
#include "base/translate.h"

namespace {
QString &translationSwitch()
{
    static QString value;
    return value;
}
QStringList &translationLines()
{
    static QStringList lines;
    return lines;
}
}

void setTranslationTable(const QString &switchText, const QStringList &lines)
{
    translationSwitch() = switchText;
    translationLines() = lines;
}

QString Translate(const QString &text)
{
    if (translationSwitch().isEmpty())
        return text;
    const QString key = QLatin1Char('{') + text + QLatin1Char('}');
    for (const QString &line : std::as_const(translationLines())) {
        // The first line starting with "{text}" wins, so a later duplicate is never seen.
        if (!line.startsWith(key))
            continue;
        const QString rest = line.mid(line.indexOf(QLatin1Char('}')) + 1);
        // Example: "{Open}Abrir" yields "Abrir", while "{Open}" alone yields "Open" because an
        // empty rest falls back to the English text.
        return rest.isEmpty() ? text : rest;
    }
    return text;
}
