#pragma once
// One decoder per format family, each behind this interface and in a file of its own; all of them
// run only inside the decoding helper, in a child that has locked itself down before it reads the
// first byte (see decodingjob.h). A new format is a new loader and a line in loaderlist.cpp and
// pictureformats.cpp, never a new branch in shared code.
//
// A loader may not open files, sockets or programs (its sandbox kills it for that; asking how many
// processors there are the usual way opens a file: see processorcount.h), and writes nothing to
// stderr: library messages are silenced or turned into the error text. It may start threads.

#include "compositing/picturedamage.h"
#include "compositing/picturerowsource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

struct DecodedPicture {
    // Upright, 8 bits a channel: RGB32, ARGB32 (or premultiplied), RGBX8888, RGBA8888, BGR888,
    // RGB888 or Grayscale8. Any other format (a palette, 16 bits a channel) is reduced to RGB32 or
    // ARGB32 a row at a time before it leaves the helper. Allocate it with NewPicture()
    // (pictureoutput.h) and it leaves the helper without a copy.
    QImage image;
    QByteArray iccProfile; // the picture's embedded ICC profile; empty = sRGB (untagged)
    QString warning;       // e.g. "… is damaged: only the first N rows could be read"; empty if none
    // A file that ended before its picture did (the rest came out grey or black): how much of it is
    // real. The program, which knows the file's name, says so to the person ("\"name\" is damaged:
    // only the first 16 rows could be read"), so the warning above need not.
    std::optional<PictureDamage> damage = std::nullopt;
};

class FormatLoader
{
public:
    virtual ~FormatLoader() = default;
    // True when the file's first bytes (at least 64, fewer only for a shorter file) are this format.
    virtual bool recognises(QByteArrayView head) const = 0;
    // Decodes the whole file. Checks PictureSizeProblem() from the header before any pixel is
    // decoded; throws std::runtime_error with a short reason a person understands.
    virtual DecodedPicture load(QIODevice &file) const = 0;
    // The picture a row at a time (24-bit rows, upright, exactly the rows load() would give once
    // flattened), for a caller that blends it as it reads and never holds it whole; null when this
    // file cannot be read so, and the caller then loads it whole. Throws as load() does.
    virtual std::unique_ptr<PictureRowSource> openRows(QIODevice &file) const
    {
        (void)file;
        return nullptr;
    }
};
