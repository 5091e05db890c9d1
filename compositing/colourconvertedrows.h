#pragma once
// A picture's rows on their way to the blend, converted into the base's colours as they are read,
// so that an overlay in other colours is never whole in memory either.

#include "compositing/picturerowsource.h"

#include <QByteArray>

#include <memory>

// rows in the colours of the profile to (empty: sRGB): rows itself when they are in those colours
// already (PictureRowSource::colourProfile), otherwise converted as ConvertColours converts a
// picture. Throws std::runtime_error when the two profiles cannot be joined.
std::unique_ptr<PictureRowSource> ColourConvertedRows(std::unique_ptr<PictureRowSource> rows, const QByteArray &to);
