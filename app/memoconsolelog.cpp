#include "app/memoconsolelog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

MemoConsoleLog::MemoConsoleLog(QPlainTextEdit *memo)
    : m_memo(memo)
{}

void MemoConsoleLog::appendLine(const QString &line)
{
    QTextCursor cursor(m_memo->document());
    cursor.movePosition(QTextCursor::End);
    // Output that stopped mid-line is finished first, so the line stands on its own.
    if (!m_memo->document()->lastBlock().text().isEmpty())
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(line + QLatin1Char('\n'));
}

void MemoConsoleLog::appendText(const QString &text)
{
    QTextCursor cursor(m_memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}
