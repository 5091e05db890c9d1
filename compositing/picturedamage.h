#pragma once
// Picture files that end before their picture does. Qt's GIF, BMP and JPEG decoders, and libjpeg
// read a row at a time, hand such a picture over without a word, the rows the data never reached
// filled with black or grey. The decoding helper counts how much of it is real from the file
// itself (decoder/truncatedrows.h) and sends the count with the picture; the loader, which knows
// the file's name, tells the person.

#include <QString>

struct PictureDamage {
    // Whole rows read from the file before it ended; -1 when that says nothing, because the rows
    // were not stored one after the other (an interlaced GIF, a progressive JPEG).
    qint64 rowsRead = -1;
    // The file stores the bottom row first (most BMPs): the rows read are the bottom ones.
    bool fromBottom = false;
};

// The loader's one line about it: "\"name\" is damaged: only the first 16 rows could be read".
QString PictureDamageWarning(const QString &fileName, const PictureDamage &damage);
