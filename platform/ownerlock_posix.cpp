/*
 * Ownership is an exclusive flock, taken without waiting, on an open file, kept as the descriptor
 * this object holds; moving the object moves the lock, and closing the descriptor ends it. take
 * opens the named file and adopt locks it, then confirms the name still leads to that same file.
 */
#include "platform/ownerlock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char ownerFileName[] = ".owner";

// Same device and inode means the name still leads to the file the descriptor has open; a failed
// fstat or stat, such as for a removed name, also gives false.
bool sameFile(int fd, const QByteArray &path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

} // namespace

OwnerLock::~OwnerLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OwnerLock::OwnerLock(OwnerLock &&other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

OwnerLock &OwnerLock::operator=(OwnerLock &&other) noexcept
{
    // Without this check, moving a lock into itself would close its own descriptor and end up at
    // -1.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

// errorCode gets errno only when the open fails (ENOENT for a missing file), otherwise 0, so a
// lock held elsewhere or a replaced file reports 0.
bool OwnerLock::take(const QString &fileName, int *errorCode)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errorCode)
            *errorCode = errno;
        return false;
    }
    if (errorCode)
        *errorCode = 0;
    return adopt(fd, fileName);
}

bool OwnerLock::adopt(int fd, const QString &fileName)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // flock belongs to the open file, not to the process: a child started later does not inherit
    // it (the descriptor is close-on-exec), and it ends with our last descriptor.
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // A cleaner that took the lock before us may have removed the name meanwhile: then the lock is
    // on a file nobody can find, and worth nothing.
    if (result != 0 || !sameFile(fd, QFile::encodeName(fileName))) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool isAbandoned(const QString &fileName)
{
    OwnerLock probe;
    // The probe lets go as it returns, so a true answer leaves the file unlocked; a missing file
    // gives false.
    return probe.take(fileName);
}

QString temporaryNameMark() { return QStringLiteral(".zentrova-tmp-"); }

void removeAbandonedTemporaries(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList({QLatin1Char('*') + temporaryNameMark() + QLatin1Char('*')},
                                                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot
                                                        | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            const QString owner = QDir(entry.filePath()).filePath(QString::fromLatin1(ownerFileName));
            OwnerLock lock;
            int error = 0;
            // The owner lock stays held while the folder is removed, so another cleaner cannot
            // take it meanwhile; open errors other than ENOENT leave the folder alone.
            if (lock.take(owner, &error)) {
                QDir(entry.filePath()).removeRecursively();
            } else if (error == ENOENT && entry.lastModified().secsTo(QDateTime::currentDateTime()) > 60) {
                QDir(entry.filePath()).removeRecursively();
            }
        } else {
            OwnerLock lock;
            if (lock.take(entry.filePath()))
                QFile::remove(entry.filePath());
        }
    }
}

QString folderOwnerFileName() { return QString::fromLatin1(ownerFileName); }
