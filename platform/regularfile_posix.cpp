#include "platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void CloseFileDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

OpenedFile::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return OpenedFile::Kind::Regular;
    if (S_ISDIR(mode))
        return OpenedFile::Kind::Folder;
    return OpenedFile::Kind::Other;
}

} // namespace

OpenedFile OpenRegularFile(const QString &path)
{
    OpenedFile opened;
    // Without O_NONBLOCK opening a FIFO waits for a writer, and the wait restarts after a signal:
    // nothing but SIGKILL would end it. No terminal becomes ours by being opened here either.
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        opened.error = QString::fromLocal8Bit(std::strerror(error));
        // A folder cannot be opened for reading on some systems: it is still a folder.
        if (error == EISDIR)
            opened.kind = OpenedFile::Kind::Folder;
        return opened;
    }
    opened.fd.reset(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        opened.error = QString::fromLocal8Bit(std::strerror(errno));
        opened.fd.reset();
        return opened;
    }
    opened.kind = kindOf(status.st_mode);
    if (opened.kind != OpenedFile::Kind::Regular) {
        opened.fd.reset();
        return opened;
    }
    // Reads from a regular file never wait; clearing the flag only keeps what we hand on plain.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return opened;
}

OpenedFile::Kind KindOfPath(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return OpenedFile::Kind::Failed;
    return kindOf(status.st_mode);
}

std::optional<FileIdentity> IdentityOfOpenFile(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    const auto nanoseconds = [](const timespec &time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size), nanoseconds(status.st_mtim),
                        nanoseconds(status.st_ctim)};
}
