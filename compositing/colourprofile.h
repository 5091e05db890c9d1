#pragma once
// What an ICC colour profile is, as far as the program needs to know: which kind of colours it
// describes, whether it is sRGB in all but name, and the profile for the colour code points
// (primaries and transfer function) that AVIF, HEIF and PNG carry in place of one.
//
// An empty profile means sRGB throughout: pictures without one are taken as sRGB.

#include <QByteArray>

enum class ProfileKind { Rgb, Grey, Cmyk, Unusable };

// The colours a profile describes; Unusable for bytes Little CMS cannot read, and for profiles no
// picture is converted with (device links, abstract or named-colour profiles, other colour spaces).
ProfileKind KindOfProfile(const QByteArray &icc);

// True for an empty profile and for an RGB profile that converts every colour to sRGB within one
// level: such a picture is handled as an untagged one.
bool IsSrgbProfile(const QByteArray &icc);

// True when pictures in the two profiles have the same colours for the same numbers, so nothing
// needs converting between them.
bool SameColourSpace(const QByteArray &a, const QByteArray &b);

// The profile of a picture in its normal form: empty for sRGB and for a profile that cannot be
// used (the picture is then taken as sRGB, as every viewer does), otherwise the bytes as given.
QByteArray UsableProfile(const QByteArray &icc);

// The RGB profile for colour code points of ITU-T H.273 (colour primaries and transfer
// characteristics, as in an nclx box or a cICP chunk). Empty for sRGB and for unspecified values;
// a transfer function a profile cannot describe (PQ, HLG) is taken as sRGB's.
QByteArray ProfileFromCodePoints(int primaries, int transfer);
