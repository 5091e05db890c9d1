#pragma once
// Where the console runner writes: a growing text of whole lines and raw output. The main window's
// hidden log box is one; tests keep the text in a string.

#include <QString>

class ConsoleLog
{
public:
    virtual ~ConsoleLog() = default;
    // Adds line as a line of its own: it starts on a fresh line and ends with a line break.
    virtual void appendLine(const QString &line) = 0;
    // Adds text exactly as it is, with no line break added.
    virtual void appendText(const QString &text) = 0;
};
