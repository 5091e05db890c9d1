#include "platform/replacingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void fail(int error) { throw std::runtime_error(systemReason(error).toStdString()); }

// The permission bits a new file gets from this process: 0666 less the umask. The umask is read
// from the kernel's process status, because setting it to find it out would race with threads
// that create files meanwhile (the frame writers).
mode_t newFileMode()
{
    mode_t mask = 022;
    if (std::FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// Writes all of data at offset, as often as the system takes only part of it.
bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset, int *error)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

} // namespace

// A random-access device over the temporary file (the TIFF encoder goes back to fill in offsets).
class ReplacingFile::Device : public QIODevice
{
public:
    explicit Device(int fd)
        : m_fd(fd)
    {
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    int firstError() const { return m_error; }

    qint64 size() const override
    {
        struct stat info = {};
        return ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : 0;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        ssize_t count;
        do {
            count = ::pread(m_fd, data, size_t(maxSize), off_t(pos()));
        } while (count < 0 && errno == EINTR);
        return count;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_error != 0)
            return -1;
        if (!writeAllAt(m_fd, data, size, pos(), &m_error)) {
            setErrorString(systemReason(m_error));
            return -1;
        }
        return size;
    }

private:
    int m_fd;
    int m_error = 0;
};

ReplacingFile::ReplacingFile(const QString &target)
    // Absolute from the start: the temporary's name goes to programs that run in other folders.
    : m_target(QFileInfo(target).absoluteFilePath())
{
    const QByteArray targetPath = QFile::encodeName(m_target);
    struct stat existing = {};
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    // A read-only file is refused as the system would refuse writing it in place; a folder or
    // another special file is not ours to replace.
    if (exists && !S_ISREG(existing.st_mode))
        fail(EISDIR);
    if (exists && ::access(targetPath.constData(), W_OK) != 0)
        fail(errno);

    const QFileInfo info(m_target);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = QLatin1Char('.') + info.fileName() + temporaryNameMark();
    for (int attempt = 0; attempt < 10; ++attempt) {
        QByteArray pattern = QFile::encodeName(info.dir().filePath(stem + QStringLiteral("XXXXXX") + suffix));
        const int fd = ::mkostemps(pattern.data(), int(QFile::encodeName(suffix).size()), O_CLOEXEC);
        if (fd < 0)
            fail(errno);
        const mode_t mode = exists ? (existing.st_mode & 07777) : newFileMode();
        if (::fchmod(fd, mode) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(pattern.constData());
            fail(error);
        }
        m_temporaryPath = QFile::decodeName(pattern);
        // Locked for as long as we live, so that a later run can tell a file left by a killed one.
        if (m_lock.adopt(fd, m_temporaryPath))
            return;
    }
    fail(EAGAIN);
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

QIODevice &ReplacingFile::device()
{
    if (!m_device)
        m_device = std::make_unique<Device>(m_lock.descriptor());
    return *m_device;
}

QString ReplacingFile::writeFailure() const
{
    return m_device && m_device->firstError() != 0 ? systemReason(m_device->firstError()) : QString();
}

void ReplacingFile::discard()
{
    if (m_done)
        return;
    m_done = true;
    ::unlink(QFile::encodeName(m_temporaryPath).constData());
    m_lock = OwnerLock();
}

void ReplacingFile::commit()
{
    if (m_done)
        throw std::runtime_error("the file was already finished");
    int error = m_device ? m_device->firstError() : 0;
    if (error == 0) {
        // An outside program may have written the name with a file of its own: sync what the name
        // holds now.
        const int fd = ::open(QFile::encodeName(m_temporaryPath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            error = errno;
        if (fd >= 0 && ::close(fd) != 0 && error == 0)
            error = errno;
    }
    if (error == 0 && ::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_target).constData()) != 0)
        error = errno;
    if (error != 0) {
        discard();
        fail(error);
    }
    m_done = true;
    m_lock = OwnerLock();
    // The rename itself lasts only once the folder is on disk too.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
