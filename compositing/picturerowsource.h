#pragma once
// A picture read once, a row at a time from the top, without ever being whole in memory: for a
// one-shot composition, where the overlay is blended as it is decoded.

#include <QSize>
#include <QString>
#include <QtGlobal>

class PictureRowSource
{
public:
    virtual ~PictureRowSource() = default;

    virtual QSize size() const = 0;

    // The next row, 3 × width bytes in blue, green, red order: the row the loader's picture has
    // there once flattened to 24 bits. Throws std::runtime_error when the file turns out damaged
    // in a way the decoder cannot go past.
    virtual void readRow(uchar *bgr) = 0;

    // Once every row is read: the loader's warning for a file that ended before its picture did
    // (the rows it lacked came out grey), or an empty text.
    virtual QString warning() const { return {}; }
};
