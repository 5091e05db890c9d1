#pragma once
// The error record of one update check: the messages of everything that went wrong, kept for
// the record and never shown.

#include <QString>

struct ErrorRecord {
    QString Text;
    bool HasError = false;

    // Ignores a message that is blank after trimming white space and control characters;
    // otherwise sets HasError and adds the message, untrimmed, after two carriage returns.
    void Append(const QString &message);
    void Clear();
};

// The process-wide record, written and read only by the update-check worker.
extern ErrorRecord ErrorLog;
