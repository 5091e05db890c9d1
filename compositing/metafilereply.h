#pragma once
// What the metafile helper sends back on its standard output: the drawn picture, or the reason it
// has none. The helper writes it, the loader reads it and trusts nothing in it it has not checked.

#include <QByteArray>
#include <QImage>
#include <QString>

// The header in front of a picture's pixels: its width and height, then its rows of
// Format_ARGB32_Premultiplied pixels, four bytes each, with nothing between the rows.
QByteArray MetafilePictureHeader(int width, int height);
QByteArray MetafileFailureReply(const QString &reason);

// The picture in a reply (sharing its bytes). Throws std::runtime_error with the helper's reason,
// or with what is wrong with the reply: a size the picture policy refuses, too few or too many bytes.
QImage ParseMetafileReply(const QByteArray &reply);
