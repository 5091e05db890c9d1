#pragma once
// What a batch tells the person running it: each failed row and each warning as it happens, a
// progress line on a terminal (rows done, failed and in all, rows a second, time left) and a
// summary at the end.

#include "cli/batchrowresult.h"
#include "cli/batchshard.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

class BatchProgress
{
public:
    // total: the rows this run has to make. shown: whether the progress line is drawn at all.
    BatchProgress(qint64 total, bool shown, std::FILE *terminal);
    ~BatchProgress();

    // Called for one row at a time.
    void rowFinished(const BatchRowResult &result);
    // Ends the progress line.
    void finish();

    qint64 failed() const { return m_failed; }
    // "500 rows: 498 done, 0 skipped, 2 failed, in 12.3 s", with the shard and rows not started.
    QString summary(const BatchShard &shard) const;

private:
    void draw();

    qint64 m_total;
    bool m_shown;
    std::FILE *m_terminal;
    bool m_lineOpen = false;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1;
    qint64 m_done = 0;
    qint64 m_skipped = 0;
    qint64 m_failed = 0;
    qint64 m_interrupted = 0;
};
