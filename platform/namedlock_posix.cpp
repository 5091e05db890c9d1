#include "platform/namedlock.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <list>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock is a file in the user's private runtime folder; the name becomes its file name, so
// only plain names are accepted.
QByteArray lockPath(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
        return {};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return QFile::encodeName(folder + u'/' + name + QStringLiteral(".lock"));
}

}  // namespace

NamedLock::NamedLock(const QString &name)
{
    const QByteArray path = lockPath(name);
    if (path.isEmpty())
        return;
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    // Shared: every instance holds it at once, and it stays taken until the last one ends. Never
    // wait for it: whoever holds it exclusively (an installer looking) must not hold up the start.
    if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

NamedLock::~NamedLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool NamedLock::isTaken(const QString &name)
{
    const QByteArray path = lockPath(name);
    if (path.isEmpty())
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return taken;
}

void CreateNamedLock(const QString &name)
{
    // Kept until the process ends, like the handle of a named mutex.
    static std::list<NamedLock> locks;
    locks.emplace_back(name);
}
