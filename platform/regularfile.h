#pragma once
// Opens a file that is read whole (a picture, a manifest) without ever blocking on something that
// is not one: a FIFO, a device or a folder opens at once and is recognised from what was opened,
// so the caller refuses it with its own words instead of hanging on it or misreading it.

#include "platform/uniquefd.h"

#include <QString>

#include <optional>

struct OpenedFile {
    enum class Kind { Regular, Folder, Other, Failed };
    Kind kind = Kind::Failed;
    UniqueFd fd;      // open for reading (blocking reads) when kind is Regular
    QString error;    // the system's reason when kind is Failed ("No such file or directory")
};

OpenedFile OpenRegularFile(const QString &path);

// What tells one version of an open file from another: the same identity means the same file with
// the same content, short of a writer that restores its times.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
};
// Nothing when fd cannot be asked.
std::optional<FileIdentity> IdentityOfOpenFile(int fd);

// What path names without opening it: Folder, Regular, Other, or Failed when it does not exist.
OpenedFile::Kind KindOfPath(const QString &path);
