/*
 * Counts finished rows by status and reports them on the stream it is given. It draws a progress
 * line, kept in place with a carriage return and an erase-to-end-of-line sequence, prints warnings
 * and failures above it, and builds a closing summary. m_lineOpen records whether the cursor sits
 * on the progress line, so messages clear it first and finish() ends it with a newline. m_lastDraw
 * limits redraws to one every 200 ms.
 */
#include "cli/batchprogress.h"

#include "base/translate.h"

#include <cmath>

namespace {

// Redrawing more often than this only costs time, the eye cannot follow it.
constexpr qint64 redrawMilliseconds = 200;

QString duration(double seconds)
{
    // 12.34 gives "12.3 s", 125.4 gives "2 min 5 s", and 3725 gives "1 h 2 min".
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
    const qint64 whole = qint64(std::lround(seconds));
    if (whole < 3600)
        return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60);
    return QStringLiteral("%1 h %2 min").arg(whole / 3600).arg(whole / 60 % 60);
}

void put(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

BatchProgress::BatchProgress(qint64 total, bool shown, std::FILE *terminal)
    : m_total(total)
    , m_shown(shown)
    , m_terminal(terminal)
{
    // The clock starts here, so the rate and the summary's time count from construction.
    m_clock.start();
    // Draws the "0 of N" line at once, before any row has finished.
    draw();
}

// Ends an open progress line even if an exception skips the explicit finish(); calling finish() a
// second time does nothing.
BatchProgress::~BatchProgress() { finish(); }

void BatchProgress::rowFinished(const BatchRowResult &result)
{
    switch (result.status) {
    case BatchRowStatus::Done:
        ++m_done;
        break;
    case BatchRowStatus::Skipped:
        ++m_skipped;
        break;
    case BatchRowStatus::Failed:
        ++m_failed;
        break;
    case BatchRowStatus::Interrupted:
        ++m_interrupted;
        break;
    }
    // Each on a line of its own, above the progress line, which is drawn again below them.
    QString lines;
    for (const QString &warning : result.warnings)
        lines += Translate(QStringLiteral("zentrova-cli: line %1: warning: %2\n")).arg(result.line).arg(warning);
    if (result.status == BatchRowStatus::Failed)
        lines += Translate(QStringLiteral("zentrova-cli: line %1: %2\n")).arg(result.line).arg(result.message);
    if (!lines.isEmpty()) {
        // Warnings and failures are printed even when the progress line is not shown; an open
        // progress line is erased first, and resetting m_lastDraw makes the next draw() happen at
        // once.
        put(m_terminal, (m_lineOpen ? QStringLiteral("\r\x1b[K") : QString()) + lines);
        m_lineOpen = false;
        m_lastDraw = -1;
    }
    draw();
}

void BatchProgress::finish()
{
    if (!m_lineOpen)
        return;
    std::fputs("\n", m_terminal);
    std::fflush(m_terminal);
    m_lineOpen = false;
}

QString BatchProgress::summary(const BatchShard &shard) const
{
    QString text;
    // The shard part is shown only when there are two or more shards.
    if (shard.count > 1)
        text = Translate(QStringLiteral("Shard %1 of %2 (%1/%2): ")).arg(shard.index).arg(shard.count);
    text += Translate(QStringLiteral("%1 rows: %2 done, %3 skipped, %4 failed"))
                .arg(m_total)
                .arg(m_done)
                .arg(m_skipped)
                .arg(m_failed);
    // Rows neither done, skipped nor failed, which includes interrupted rows and rows never
    // started; 500 rows with 400 done and 2 failed give 98 not made.
    const qint64 notMade = m_total - m_done - m_skipped - m_failed;
    if (notMade > 0)
        text += Translate(QStringLiteral(", %1 not made")).arg(notMade);
    return text + Translate(QStringLiteral(", in %1\n")).arg(duration(double(m_clock.elapsed()) / 1000));
}

void BatchProgress::draw()
{
    if (!m_shown)
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 finished = m_done + m_skipped + m_failed + m_interrupted;
    // The time limit is skipped once every row has finished, so the final counts are always drawn.
    if (m_lastDraw >= 0 && now - m_lastDraw < redrawMilliseconds && finished < m_total)
        return;
    m_lastDraw = now;

    QString text = Translate(QStringLiteral("Batch: %1 of %2 rows, %3 failed")).arg(finished).arg(m_total).arg(m_failed);
    // Skipped rows take no time, so the rate counts only the rows that were made or tried.
    const qint64 worked = m_done + m_failed;
    if (worked > 0 && now > 0) {
        // 30 rows made or tried in 12,000 ms give 2.50 rows/s, and 470 rows left give about 188 s,
        // shown as "3 min 8 s".
        const double rate = double(worked) * 1000 / double(now);
        text += Translate(QStringLiteral(", %1 rows/s")).arg(rate, 0, 'f', rate < 10 ? 2 : 1);
        if (finished < m_total)
            text += Translate(QStringLiteral(", about %1 left")).arg(duration(double(m_total - finished) / rate));
    }
    // The erase sequence clears what remains of a longer previous line.
    put(m_terminal, QStringLiteral("\r") + text + QStringLiteral("\x1b[K"));
    m_lineOpen = true;
}
