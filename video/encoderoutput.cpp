/*
 * Splits the encoder's output into lines at each carriage return or line feed, keeping only the
 * latest progress line and gathering the rest; framesDone and tail read what add keeps.
 */
#include "video/encoderoutput.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

bool isProgress(const QString &line) { return line.trimmed().startsWith(QLatin1String("frame=")); }

} // namespace

void EncoderOutput::add(const QString &text)
{
    for (const QChar c : text) {
        if (!isLineEnd(c)) {
            m_pending += c;
            continue;
        }
        // A progress line replaces the one before; an empty text between two line ends is dropped,
        // so "\r\n" adds no blank line.
        if (isProgress(m_pending))
            m_progress = m_pending.simplified();
        else if (!m_pending.isEmpty())
            m_output += m_pending + QLatin1Char('\n');
        m_pending.clear();
    }
}

int EncoderOutput::framesDone() const
{
    static const QRegularExpression counter(QStringLiteral("^frame=\\s*(\\d+)"));
    const QRegularExpressionMatch match = counter.match(m_progress);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString EncoderOutput::tail(int lines) const
{
    // The unended line counts, and empty parts go, so tail(2) of "a\nb\nc" gives "b\nc".
    QStringList all = (m_output + m_pending).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(QLatin1Char('\n'));
}
