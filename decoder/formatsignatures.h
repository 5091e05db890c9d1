#pragma once
// How a file's first bytes show the formats whose decoders are loaded only when such a file comes
// (loadermodule.h): the helper knows them by their content before it has their libraries.

#include <QByteArrayView>

// An ISO base media file (HEIF, AVIF) whose ftyp box names one of these brands, as its major brand
// or among its compatible ones.
bool IsAvifHead(QByteArrayView head);
bool IsHeifHead(QByteArrayView head);
// A JPEG XL codestream or container, as libjxl's own signature check tells them.
bool IsJxlHead(QByteArrayView head);
// A Windows metafile: the placeable header's key, or a plain header (in memory or on disk, nine
// words long, version 1 or 3).
bool IsWmfHead(QByteArrayView head);
// An enhanced metafile: its header record, which names itself " EMF".
bool IsEmfHead(QByteArrayView head);
