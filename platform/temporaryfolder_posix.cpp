/*
 * Makes a fresh folder under the parent with mkdtemp, creates an owner file inside it with O_EXCL,
 * and gives that file's descriptor to the lock member; the destructor removes the folder with
 * everything in it. Up to ten attempts are made before failing with EAGAIN.
 */
#include "platform/temporaryfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &parent, int error)
{
    throw std::runtime_error(QStringLiteral("cannot make a working folder in %1 (%2)")
                                 .arg(QDir::toNativeSeparators(parent), QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

} // namespace

TemporaryFolder::TemporaryFolder(const QString &parent)
{
    // A cleaner in another process may take a folder whose owner file is not locked yet; then we
    // simply make another.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QByteArray pattern = QFile::encodeName(QDir(parent).filePath(temporaryNameMark() + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(pattern.data()))
            fail(parent, errno);
        const QString folder = QFile::decodeName(pattern);
        const QString owner = QDir(folder).filePath(folderOwnerFileName());
        const int fd = ::open(QFile::encodeName(owner).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            QDir(folder).removeRecursively();
            // ENOENT means the new folder was taken away before the owner file could be made, so
            // another name is tried; any other error ends the constructor.
            if (error == ENOENT)
                continue;
            fail(parent, error);
        }
        if (m_lock.adopt(fd, owner)) {
            m_path = folder + QLatin1Char('/');
            return;
        }
    }
    fail(parent, EAGAIN);
}

TemporaryFolder::~TemporaryFolder()
{
    QDir(m_path).removeRecursively();
}
