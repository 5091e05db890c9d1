#pragma once
// Loads a picture file for the picture boxes and the command line. The file is opened here (only
// a regular file, never waiting on a FIFO or a device) and decoded apart from this process, in the
// decoding helper (decoderclient.h); the decoder is chosen from the file name's extension, for
// TIFF names from the content, and HEIF, AVIF, WebP and JPEG XL files are known by their content
// whatever their name. Pictures keep their alpha channel and come out upright.

#include "compositing/decoderclient.h"
#include "compositing/repeatedpictures.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct PictureFileType {
    QString extension;    // without the point, lower case
    QString description;  // English text, shown through Translate
};

// The extensions the loader knows, in the order the open dialog lists them.
const QList<PictureFileType> &pictureFileTypes();

// Name filters for the open-picture dialog: "All" with every pattern, then one entry per extension.
QStringList openPictureFilters();

// Throws std::runtime_error with a message a person understands, naming the file: "Unknown picture
// file extension (.%s)" for an extension the loader does not know (also none) on a file of none of
// the formats known by their content; "… is a folder, not a picture"; "… is not a regular file"
// (a FIFO, a device); "… could not be read safely: the decoder was stopped" when the decoder was
// killed by its sandbox, crashed or ran out of memory or time; otherwise "Cannot load the picture
// …" with the system's or the decoder's reason.
QImage LoadPicture(const QString &fileName);

// LoadPicture with the picture's profile (an RGB profile, or empty for sRGB: grey and CMYK
// pictures with a profile of their own arrive converted to sRGB) and what the person should hear
// about it: a GIF, BMP or JPEG that ends before its picture does decodes all the same, the rest
// black or grey, and its warning says so ("\"name\" is damaged: only the first 16 rows could be
// read"). With a control,
// another thread can abandon the load (DecodeControl::abandon): the call then throws
// DecodeAbandoned at once.
PictureLoadResult LoadPictureFile(const QString &fileName, DecodeControl *control = nullptr);

// The picture a row at a time, each row flattened over white into 24 bits in the colours of the
// rows' colourProfile(), for a caller that reads it once (DecoderClient::decodeRows): an untagged
// JPEG with three colour channels or grey that its orientation tag leaves as stored is never whole
// in memory. Throws what LoadPicture would; reading a damaged row throws like a failed load. Once
// every row is read, its warning() is the one LoadPictureFile gives. With repeated, a file read
// before is decoded once and its rows read from memory (repeatedpictures.h).
std::unique_ptr<PictureRowSource> OpenPictureRows(const QString &fileName, RepeatedPictures *repeated = nullptr);
