#pragma once
// The formats known by their content whatever a file's name (HEIF and AVIF, WebP, JPEG XL). Their
// loaders live with the other format loaders in decoder/, which defines these two functions; the
// picture loader reaches them only through this header, and they move with the loaders into the
// decoding helper.

#include "compositing/pictureloader.h"

#include <QByteArrayView>

class QIODevice;

// How many of a file's first bytes IsContentFormat needs.
inline constexpr qsizetype ContentFormatHeadBytes = 64;

// True when head, a file's first bytes, is one of these formats.
bool IsContentFormat(QByteArrayView head);

// The picture in such a file with the profile it carries, as its loader gives them. Throws
// std::runtime_error with a short reason, the size policy's among them.
LoadedPicture LoadContentFormat(QIODevice &file);
