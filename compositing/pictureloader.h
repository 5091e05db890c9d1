#pragma once
// Loads a picture file for the picture boxes. The decoder is chosen from the file name's
// extension; pictures keep their alpha channel and are turned upright by their orientation tag.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class PictureRowSource;

struct PictureFileType {
    QString extension;    // without the point, lower case
    QString description;  // English text, shown through Translate
};

// The extensions the loader knows, in the order the open dialog lists them.
const QList<PictureFileType> &pictureFileTypes();

// Name filters for the open-picture dialog: "All" with every pattern, then one entry per extension.
QStringList openPictureFilters();

// A picture as decoded, with what the person should hear about it.
struct DecodedPicture {
    // A picture with nothing to say about it.
    DecodedPicture(QImage decoded = {}, QString warningText = {})
        : picture(std::move(decoded))
        , warning(std::move(warningText))
    {}

    QImage picture;
    // Empty, or one line for a file that ended before its picture did (a GIF, BMP or JPEG cut
    // short decodes all the same, the rest black or grey): "\"name\" is damaged: only the first
    // 16 rows could be read".
    QString warning;
};

// Throws std::runtime_error with a message a person understands when the file cannot be loaded:
// "Unknown picture file extension (.%s)" for an extension the loader does not know (also none,
// or a folder), otherwise the decoder's reason.
DecodedPicture LoadPictureWithWarning(const QString &fileName);

// The same picture, for a caller with nobody to warn.
QImage LoadPicture(const QString &fileName);

// The picture LoadPicture would give, a row at a time, for a JPEG with three colour channels or
// grey that its orientation tag leaves as stored; null for every other file (also a missing one),
// which LoadPicture then loads or refuses. Throws what LoadPicture would for a file that cannot be
// read or is too large; reading a damaged row throws like a failed load. Its warning() is the
// one LoadPictureWithWarning gives.
std::unique_ptr<PictureRowSource> OpenPictureRows(const QString &fileName);
