#pragma once
// CMYK JPEGs that carry their printer's profile: decoded to their ink values with libjpeg and
// turned into sRGB by that profile, so they show the colours they print in. (Untagged CMYK keeps
// Qt's plain conversion.)

#include <QByteArray>
#include <QImage>

// True when the JPEG file's bytes hold four-channel (CMYK or YCCK) pixels.
bool IsCmykJpeg(const QByteArray &file);

// The picture in sRGB as Format_RGB32, stored orientation (the caller turns it upright). Throws
// std::runtime_error: "the JPEG decoder cannot read it (…)", the size policy's reason, or a reason
// the profile gives.
QImage ReadCmykJpeg(const QByteArray &file, const QByteArray &cmykProfile);
