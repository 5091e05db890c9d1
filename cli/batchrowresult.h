#pragma once
// What became of one row of a batch: the report's line and the progress line's tally.

#include <QString>
#include <QStringList>

enum class BatchRowStatus { Done, Skipped, Failed, Interrupted };

struct BatchRowResult {
    qint64 index = -1;   // the row's index, from 0
    qint64 line = 0;     // the manifest line it starts on
    QString output;
    BatchRowStatus status = BatchRowStatus::Done;
    QString message;     // why it failed, or why it was skipped
    QStringList warnings; // what a person should know about a row made all the same (a damaged picture)
    double seconds = 0;
};
