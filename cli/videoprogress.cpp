#include "cli/videoprogress.h"

#include "app/translate.h"

#include <QStringList>

namespace {

// The encoder ends its progress lines with a carriage return, so the next one overwrites them.
bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

bool isEncoderProgress(const QString &line) { return line.trimmed().startsWith(QLatin1String("frame=")); }

} // namespace

VideoProgress::VideoProgress(bool shown, std::FILE *terminal)
    : m_shown(shown)
    , m_terminal(terminal)
{}

VideoProgress::~VideoProgress() { finish(); }

void VideoProgress::frameStarted(int number, int count)
{
    show(Translate(QStringLiteral("Writing frames: %1 of %2")).arg(number).arg(count));
}

void VideoProgress::finish()
{
    if (!m_lineOpen)
        return;
    std::fputs("\n", m_terminal);
    std::fflush(m_terminal);
    m_lineOpen = false;
}

QString VideoProgress::encoderOutputTail(int lines) const
{
    QStringList all = (m_output + m_pending).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(QLatin1Char('\n'));
}

void VideoProgress::appendLine(const QString &) {}

void VideoProgress::appendText(const QString &text)
{
    for (const QChar c : text) {
        if (!isLineEnd(c)) {
            m_pending += c;
            continue;
        }
        if (isEncoderProgress(m_pending))
            show(Translate(QStringLiteral("Encoding: %1")).arg(m_pending.simplified()));
        else if (!m_pending.isEmpty())
            m_output += m_pending + QLatin1Char('\n');
        m_pending.clear();
    }
}

void VideoProgress::show(const QString &text)
{
    if (!m_shown)
        return;
    // Back to the line's start and clear what is left of the longer text before.
    std::fputs(("\r" + text + QStringLiteral("\x1b[K")).toLocal8Bit().constData(), m_terminal);
    std::fflush(m_terminal);
    m_lineOpen = true;
}
