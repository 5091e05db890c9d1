#pragma once
// One loader per picture format family, behind one interface: a new format is a new loader in a
// file of its own, never a new branch in shared code.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

class QIODevice;

struct DecodedPicture {
    QImage image;          // upright, 8 bits a channel (RGB32, ARGB32, or Grayscale8 for grey)
    QByteArray iccProfile; // the picture's embedded ICC profile; empty = sRGB (untagged)
    QString warning;       // e.g. "… is damaged: only the first N rows could be read"; empty if none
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
};
