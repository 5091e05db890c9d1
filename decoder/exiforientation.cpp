/*
 * Reads the orientation entry from the first directory of EXIF data and turns a picture to match
 * it. ExifOrientation follows the TIFF header's byte order to that directory, and Upright takes
 * the number it returns.
 */
#include "decoder/exiforientation.h"

#include <QTransform>
#include <QtEndian>

int ExifOrientation(QByteArrayView exif)
{
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        exif = exif.sliced(6);
    if (exif.size() < 8)
        return 1;
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM"))
        return 1;
    const char *p = exif.data();
    const auto u16 = [&](qsizetype at) { return little ? qFromLittleEndian<quint16>(p + at) : qFromBigEndian<quint16>(p + at); };
    const auto u32 = [&](qsizetype at) { return little ? qFromLittleEndian<quint32>(p + at) : qFromBigEndian<quint32>(p + at); };
    if (u16(2) != 42)
        return 1;
    const quint32 directory = u32(4);
    // The directory's two-byte entry count must lie inside the data. Any offset past the end gives
    // 1.
    if (directory > quint32(exif.size()) || exif.size() - directory < 2)
        return 1;
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        // Each entry is 12 bytes and follows the 2-byte count. With the directory at 8, entry 1
        // starts at 8 + 2 + 12 = 22.
        const qsizetype entry = qsizetype(directory) + 2 + qsizetype(i) * 12;
        if (entry + 12 > exif.size())
            break;
        // Tag 0x0112, one SHORT.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
            // A SHORT fits in the entry's own value field, so it is read in place at offset 8.
            // Values outside 1 to 8 count as 1.
            const int orientation = u16(entry + 8);
            return orientation >= 1 && orientation <= 8 ? orientation : 1;
        }
    }
    return 1;
}

QImage Upright(QImage picture, int orientation)
{
    // Mirrored first where the tag says so, then turned clockwise.
    const bool mirror = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
    int turn = 0;
    switch (orientation) {
    case 3:
    case 4: turn = 180; break;
    case 6:
    case 7: turn = 90; break;
    case 5:
    case 8: turn = 270; break;
    default: break;
    }
    if (orientation == 4) {
        // Upside down and mirrored is simply mirrored top to bottom.
        return picture.mirrored(false, true);
    }
    if (mirror)
        picture = picture.mirrored(true, false);
    // Orientation 7, for example, is mirrored left to right and then turned 90 degrees.
    if (turn != 0)
        picture = picture.transformed(QTransform().rotate(turn));
    return picture;
}
