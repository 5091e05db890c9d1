#pragma once
// Loads a picture file for the picture boxes. HEIF, AVIF, WebP and JPEG XL files are known by
// their content whatever their name; for the other formats the decoder is chosen from the file
// name's extension. Pictures keep their alpha channel, are turned upright by their orientation
// tag, and come with the colour profile they carry.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class PictureRowSource;

struct PictureFileType {
    QString extension;    // without the point, lower case
    QString description;  // English text, shown through Translate
};

// The extensions the loader knows, in the order the open dialog lists them.
const QList<PictureFileType> &pictureFileTypes();

// Name filters for the open-picture dialog: "All" with every pattern, then one entry per extension.
QStringList openPictureFilters();

struct LoadedPicture {
    QImage image;
    // The colours of image's pixels: an RGB profile, or empty for sRGB. Grey and CMYK pictures
    // with a profile of their own arrive converted to sRGB, since the blend works in RGB.
    QByteArray iccProfile;
};

// Throws std::runtime_error with a message a person understands when the file cannot be loaded:
// "Unknown picture file extension (.%s)" for an extension the loader does not know (also none,
// or a folder) in a file of no format known by content, otherwise the decoder's reason.
LoadedPicture LoadPictureWithProfile(const QString &fileName);

// LoadPictureWithProfile's picture alone.
QImage LoadPicture(const QString &fileName);

// The picture LoadPicture would give, a row at a time, for an sRGB JPEG with three colour channels
// or grey that its orientation tag leaves as stored; null for every other file (also a missing one),
// which LoadPicture then loads or refuses. Throws what LoadPicture would for a file that cannot be
// read or is too large; reading a damaged row throws like a failed load.
std::unique_ptr<PictureRowSource> OpenPictureRows(const QString &fileName);
