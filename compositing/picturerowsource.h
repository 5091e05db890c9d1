#pragma once
// A picture read once, a row at a time from the top, without ever being whole in memory: for a
// one-shot composition, where the overlay is blended as it is decoded.

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

class PictureRowSource
{
public:
    virtual ~PictureRowSource() = default;

    virtual QSize size() const = 0;

    // The colours of the rows: an RGB ICC profile, or empty for sRGB.
    virtual QByteArray colourProfile() const { return {}; }

    // The next row, 3 × width bytes in blue, green, red order: the row the loader's picture has
    // there once flattened to 24 bits. Throws std::runtime_error when the file turns out damaged.
    virtual void readRow(uchar *bgr) = 0;
};
