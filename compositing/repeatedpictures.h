#pragma once
// Pictures a batch reads again and again (the same logo over every photo, the same base under a
// sweep of transparencies) decoded once: the second time a file is opened its picture is decoded
// whole and kept, and from then on its rows come from memory. A file is the same one only while
// its identity (device, inode, size and times) is unchanged, so a file written between two rows is
// read again. What is kept is bounded, in number and in size, whatever the length of the batch; a
// picture too large to keep (known from its first reading) is read a row at a time every time.
// Safe to use from several threads.

#include "compositing/decoderclient.h"
#include "platform/regularfile.h"

#include <QByteArray>

#include <deque>
#include <mutex>
#include <optional>

class RepeatedPictures
{
public:
    // A kept picture of that file, read by that loader.
    std::optional<PictureLoadResult> find(const FileIdentity &file, const QByteArray &loader) const;
    // Whether the file was read before, and its picture is small enough to keep.
    bool worthKeeping(const FileIdentity &file) const;
    // The file has been read; its picture has this size.
    void noteRead(const FileIdentity &file, QSize size);
    void keep(const FileIdentity &file, const QByteArray &loader, PictureLoadResult picture);

private:
    struct Kept {
        FileIdentity file;
        QByteArray loader;
        PictureLoadResult picture;
    };
    mutable std::mutex m_mutex;
    struct Read {
        FileIdentity file;
        QSize size;
    };
    std::deque<Read> m_read;  // the latest first
    std::deque<Kept> m_kept;          // the latest first
};
