#pragma once
// A picture read once, a row at a time from the top, without ever being whole in memory: for a
// one-shot composition, where the overlay is blended as it is decoded.

#include "compositing/picturedamage.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

class PictureRowSource
{
public:
    virtual ~PictureRowSource() = default;

    virtual QSize size() const = 0;

    // The next row, 3 × width bytes in blue, green, red order: the row the loader's picture has
    // there once flattened to 24 bits. Throws std::runtime_error when the file turns out damaged
    // in a way the decoder cannot go past.
    virtual void readRow(uchar *bgr) = 0;

    // Once every row is read: how much of the picture is real when its file ended before the
    // picture did (the rows it lacked came out grey); nothing for a whole one.
    virtual std::optional<PictureDamage> damage() const { return std::nullopt; }

    // Once every row is read: what the person should hear about the picture (the loader's warning,
    // naming the file, for one that is damaged), or an empty text.
    virtual QString warning() const { return {}; }
};
