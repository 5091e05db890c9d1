#pragma once
// The main window's hidden log box as the console runner's log: lines and raw output are added
// at the end; nothing is ever removed.

#include "video/consolelog.h"

class QPlainTextEdit;

class MemoConsoleLog : public ConsoleLog
{
public:
    explicit MemoConsoleLog(QPlainTextEdit *memo);

    void appendLine(const QString &line) override;
    void appendText(const QString &text) override;

private:
    QPlainTextEdit *m_memo;
};
