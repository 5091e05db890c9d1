#pragma once
// The picture files the program opens, by extension, and the loader inside the decoding helper
// that reads each. Both sides use this one table: the program to know a picture's name and to
// list the open dialog's filters, the helper to choose the loader.

#include <QByteArray>
#include <QString>

#include <span>

struct PictureFormat {
    const char *extension;    // lower case, without the point
    const char *description;  // English text for the open dialog, shown through Translate
    const char *loader;       // the loader's name in loaderlist.cpp; empty: chosen by the content
};

// In the order the open dialog lists them.
std::span<const PictureFormat> PictureFormats();

// The format for an extension in any case; null when none.
const PictureFormat *PictureFormatForExtension(const QString &extension);
