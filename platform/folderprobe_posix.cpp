#include "platform/folderprobe.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool IsFolderWritable(const QString &folder)
{
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += u"chk.tmp";
    const QByteArray encoded = QFile::encodeName(path);

    // O_EXCL: an existing file of that name, even a dangling link, counts as "not writable".
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(encoded.constData());
    return true;
}
