#pragma once
// Picture files that end before their picture does. Qt's GIF, BMP and JPEG decoders, and libjpeg
// read a row at a time, hand such a picture over without a word, the rows the data never reached
// filled with black or grey. The loader tells the person instead, saying how much of it is real;
// the counts here come from the file itself.

#include <QString>

#include <optional>

class QIODevice;

struct PictureDamage {
    // Whole rows read from the file before it ended; -1 when that says nothing, because the rows
    // were not stored one after the other (an interlaced GIF, a progressive JPEG).
    qint64 rowsRead = -1;
    // The file stores the bottom row first (most BMPs): the rows read are the bottom ones.
    bool fromBottom = false;
};

// The loader's one line about it: "\"name\" is damaged: only the first 16 rows could be read".
QString PictureDamageWarning(const QString &fileName, const PictureDamage &damage);

// A GIF's first picture, or a BMP, read from the device's start: its damage when the data ends (or
// the picture's data stops) before its last row; nothing when the picture is whole, or when the
// file is not one these can follow (then the decoder's word is all there is). The device is left
// wherever reading stopped.
std::optional<PictureDamage> GifDamage(QIODevice &device);
std::optional<PictureDamage> BmpDamage(QIODevice &device);
