#pragma once
// Working files and folders that tell whether their maker still runs: the maker holds a lock on an
// open file inside them for as long as it lives, and the system lets go of it however the process
// ends, SIGKILL included. A later run that can take the lock knows the files were abandoned.

#include <QString>

class OwnerLock
{
public:
    OwnerLock() = default;
    // Releases the lock (closes the file).
    ~OwnerLock();
    OwnerLock(OwnerLock &&other) noexcept;
    OwnerLock &operator=(OwnerLock &&other) noexcept;
    OwnerLock(const OwnerLock &) = delete;
    OwnerLock &operator=(const OwnerLock &) = delete;

    // Takes the lock on the file fileName, which must exist. False when another process holds it,
    // or when the file was removed or replaced while the lock was taken (a cleaner got there
    // first). errorCode receives the system's error number on failure (0 when merely held).
    bool take(const QString &fileName, int *errorCode = nullptr);
    // Takes the lock through an open descriptor; the lock owns it from now on, also on failure.
    bool adopt(int fd, const QString &fileName);

    int descriptor() const { return m_fd; }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// True when fileName exists and nobody holds its lock: the process that made it is gone.
bool isAbandoned(const QString &fileName);

// Removes the working files and folders that a run killed before it could clean up left in folder:
// the names made by TemporaryFolder and ReplacingFile whose owner lock is free. Folders without an
// owner file are left alone unless they are older than a minute (their maker may be creating it).
void removeAbandonedTemporaries(const QString &folder);

// What every such name contains, so that they are told apart from the user's own files.
QString temporaryNameMark();

// The file inside a working folder whose lock its maker holds.
QString folderOwnerFileName();
