#pragma once
// The report of a batch: one JSON object per row on a line of its own (row, line, output, status,
// message, warnings, seconds), written as the rows finish, so an interrupted run leaves its report so far.

#include "cli/batchrowresult.h"

#include <QFile>
#include <QString>

class BatchReport
{
public:
    // An empty fileName writes nothing. Throws std::runtime_error when the file cannot be made.
    explicit BatchReport(const QString &fileName);

    void write(const BatchRowResult &result);

    // Empty when every line reached the file; otherwise why not.
    QString error() const { return m_error; }

private:
    QFile m_file;
    QString m_error;
};
