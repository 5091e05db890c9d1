#pragma once
// The orientation tag of EXIF data and the turn it asks for, for formats whose decoder leaves
// the picture as stored (WebP).

#include <QByteArrayView>
#include <QImage>

// The orientation (1 to 8) in EXIF data: a TIFF structure, with or without the "Exif\0\0" that
// JPEG puts before it. 1 (as stored) when there is none or the data is damaged.
int ExifOrientation(QByteArrayView exif);

// picture turned and mirrored as orientation says, so that it shows the way it was taken.
QImage Upright(QImage picture, int orientation);
