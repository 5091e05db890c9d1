/*
 * Shows a video run's progress on one terminal line. Frame counts and encoder progress each
 * overwrite it after a carriage return. finish ends that line with a newline, and only when
 * something was shown.
 */
#include "cli/videoprogress.h"

#include "base/translate.h"

VideoProgress::VideoProgress(bool shown, std::FILE *terminal)
    : m_shown(shown)
    , m_terminal(terminal)
{}

// Closing the line on destruction keeps an error printed after a throw off the progress line.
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

QString VideoProgress::encoderOutputTail(int lines) const { return m_encoder.tail(lines); }

void VideoProgress::appendLine(const QString &) {}

void VideoProgress::appendText(const QString &text)
{
    const QString before = m_encoder.progressLine();
    m_encoder.add(text);
    // Only a change in the encoder's progress line redraws, so encoder output that adds no
    // progress shows nothing.
    if (m_encoder.progressLine() != before)
        show(Translate(QStringLiteral("Encoding: %1")).arg(m_encoder.progressLine()));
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
