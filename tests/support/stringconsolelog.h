#pragma once
// A console log kept in a string, for tests of the runner and the video export.

#include "video/consolelog.h"

class StringConsoleLog : public ConsoleLog
{
public:
    void appendLine(const QString &line) override
    {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += line + QLatin1Char('\n');
    }
    void appendText(const QString &piece) override
    {
        text += piece;
        ++pieces;
    }

    QString text;
    int pieces = 0;
};
