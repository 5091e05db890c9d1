#pragma once
// A lock with a well-known name that every running instance holds for as long as it lives, so
// that tools such as an installer can tell whether the program is running. Holding it never
// stops another instance from starting.

#include <QString>

class NamedLock
{
public:
    // Failures (no runtime folder, a name that is not a plain file name) are not reported: the
    // lock is then simply not held.
    explicit NamedLock(const QString &name);
    ~NamedLock();
    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

    bool isHeld() const { return m_fd >= 0; }

    // True while any process holds the lock of this name.
    static bool isTaken(const QString &name);

private:
    int m_fd = -1;
};

// Takes the named lock for the rest of the process's life.
void CreateNamedLock(const QString &name);
