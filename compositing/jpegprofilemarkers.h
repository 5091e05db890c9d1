#pragma once
// A colour profile put into a JPEG file that has none: as ICC_PROFILE APP2 markers, as many as
// the profile needs (at most 65519 bytes in each), placed after the JFIF header.

#include <QByteArray>

// jpeg with icc in APP2 markers; jpeg itself when icc is empty. Throws std::runtime_error for a
// profile too large for the 255 markers a JPEG can number.
QByteArray WithColourProfile(const QByteArray &jpeg, const QByteArray &icc);
