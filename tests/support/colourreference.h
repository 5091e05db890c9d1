#pragma once
// Little CMS used directly, as the independent reference for the colour tests: profiles made from
// the standard primaries, tagged files written with libjpeg and libpng themselves, profiles read
// back with each format's own library, and conversions into sRGB.

#include <QByteArray>
#include <QImage>
#include <QString>

// Profiles made with Little CMS from their published primaries, white points and curves, once
// per test program: a profile's header holds the time it was made.
QByteArray adobeRgbProfile();
QByteArray displayP3Profile();
QByteArray proPhotoProfile();
QByteArray srgbProfile();           // Little CMS's own sRGB
QByteArray greyProfile();           // D50, gamma 1.8
QByteArray cmykProfile();           // a small printer profile: plain inks through sRGB, in lookup tables

// picture (RGB32) taken in profile, converted to sRGB by Little CMS (relative colorimetric with
// black-point compensation), as RGB32.
QImage referenceToSrgb(const QImage &picture, const QByteArray &profile);
// The same for Grayscale8 samples in a grey profile.
QImage referenceGreyToSrgb(const QImage &grey, const QByteArray &profile);
// The same for CMYK samples (4 bytes a pixel, 0 for no ink), width × height.
QImage referenceCmykToSrgb(const QByteArray &cmyk, int width, int height, const QByteArray &profile);
// sRGB colours (RGB32) as a profile's CMYK inks, 4 bytes a pixel, by Little CMS.
QByteArray referenceSrgbToCmyk(const QImage &picture, const QByteArray &profile);

// Files written by the formats' own libraries, with profile embedded (none when empty).
void writeTaggedJpeg(const QImage &picture, const QByteArray &profile, const QString &path, int quality = 95);
void writeGreyJpeg(const QImage &grey, const QByteArray &profile, const QString &path);
// Inks written inverted with an Adobe marker, as Adobe's programs write CMYK.
void writeCmykJpeg(const QByteArray &cmyk, int width, int height, const QByteArray &profile, const QString &path);
void writeTaggedPng(const QImage &picture, const QByteArray &profile, const QString &path);

// The profile a file carries, read by the format's own library (libjpeg, libpng, libtiff,
// libwebp): empty when it has none.
QByteArray profileInFile(const QString &path);
// A CMYK JPEG's inks as stored and un-inverted (0 for no ink), read by libjpeg.
QByteArray cmykSamplesOf(const QString &path, int *width, int *height);

// Mean and largest difference of two pictures' colour channels, in levels.
struct PictureDifference {
    double mean = 0;
    int largest = 0;
};
PictureDifference differenceOf(const QImage &a, const QImage &b);
