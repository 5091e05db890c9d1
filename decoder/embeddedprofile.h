#pragma once
// The colour profile a JPEG, PNG or TIFF file carries, read from the file's own structure without
// a decoder: a JPEG's ICC_PROFILE APP2 markers joined in their order, a PNG's cICP chunk (as the
// profile its code points name), iCCP chunk or sRGB chunk, a TIFF's ICC profile tag.

#include <QByteArray>

class QIODevice;

// The profile's bytes, or empty when the file carries none, says sRGB, or is none of these
// formats. Damaged or incomplete profile data counts as none: the picture is then sRGB, as any
// viewer would show it. Reads from the device's start and leaves its position where it was;
// the device must be able to seek.
QByteArray EmbeddedColourProfile(QIODevice &file);

// The same for a whole file in memory.
QByteArray EmbeddedColourProfile(const QByteArray &file);
