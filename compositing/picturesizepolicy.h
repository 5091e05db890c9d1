#pragma once
// The one size bound for every picture the program loads, raster or metafile, checked from what
// the file declares before anything is decoded.
//
// Two pictures at the bound keep about 3 GB in memory while they are composed (each is held as
// loaded, flattened to 24 bits, stretched and blended), so the bound takes any camera picture and
// large panoramas but refuses the headers of damaged or crafted files that would cost many times that.

#include <QString>
#include <QtGlobal>

// At most this many pixels in all.
constexpr qint64 MaxPicturePixels = 150'000'000;
// At most this many on a side: the widest picture Qt can hold at 32 bits per pixel.
constexpr qint64 MaxPictureSide = (qint64(0x7fffffff) - 31) / 32;

// Empty when a picture of width × height pixels may be loaded; otherwise the reason, naming the
// size and the limit ("it is too large: 100000 × 100000 pixels, the limit is …").
QString PictureSizeProblem(qint64 width, qint64 height);

// The decoders' own allocation limit in MiB, matching the bound for pictures of up to 8 bytes a
// pixel (16-bit colour with alpha), for files whose header does not give their size.
int PictureAllocationLimitMiB();
