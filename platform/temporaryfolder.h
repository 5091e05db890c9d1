#pragma once
// A private working folder made fresh for one job (the frames of one video export), removed with
// everything in it when the job is done. Two jobs at once, in one process or two, never share one;
// one left behind by a killed process is found by removeAbandonedTemporaries.

#include "platform/ownerlock.h"

#include <QString>

class TemporaryFolder
{
public:
    // Makes the folder inside parent (which must exist), readable only by us. Throws
    // std::runtime_error with the system's reason when it cannot.
    explicit TemporaryFolder(const QString &parent);
    // Removes the folder and everything in it.
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    // The folder's path, ending in '/'.
    QString path() const { return m_path; }

private:
    QString m_path;
    OwnerLock m_lock;
};
