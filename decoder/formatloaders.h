#pragma once
// The format loaders the decoding helper has, each asked in turn whether a file is its format.

#include "decoder/formatloader.h"

#include <QByteArrayView>

// How many leading bytes recognising a format takes.
inline constexpr qsizetype FormatHeadBytes = 64;

// The loader of the format head (a file's first FormatHeadBytes bytes) is in, or null.
const FormatLoader *FormatLoaderFor(QByteArrayView head);
