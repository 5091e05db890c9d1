#pragma once
// Pictures read by Qt's own decoders (its image plugins): GIF, BMP, ICO, TIFF, and JPEGs that the
// row reader leaves to it. The size a header declares is held to the size policy before anything
// is decoded, and photos come out upright by their orientation tag.

#include <QImage>

class QIODevice;

// format names Qt's decoder ("gif", "tiff", ...); it never hands over to another. Throws
// std::runtime_error: the size policy's reason, or "the GIF decoder cannot read it (…)".
QImage ReadPictureWithQt(QIODevice &file, const char *format);

// The reason a TIFF could not be read, as libtiff tells it: Qt's reason, then libtiff's.
QImage ReadTiffWithQt(QIODevice &file);
