#pragma once
// Pixels from one colour profile's colours into another's, with Little CMS: relative colorimetric
// with black-point compensation. Nothing is converted between two profiles of the same colours
// (SameColourSpace), so untagged pictures keep their numbers exactly.

#include <QByteArray>
#include <QImage>

#include <memory>

// picture's pixels, taken as colours of the profile from (empty: sRGB), as colours of the profile
// to. Alpha is kept. 24- and 32-bit pictures keep their format; a grey picture, or a picture in a
// grey profile, comes back as RGB32 (ARGB32 with alpha); any other format is first made RGB32 or
// ARGB32. from may be an RGB or a grey profile, to an RGB one. A picture handed over with std::move
// and held nowhere else is converted in its own memory. Throws std::runtime_error when a profile
// cannot be used or memory runs out.
QImage ConvertColours(QImage picture, const QByteArray &from, const QByteArray &to);

// A conversion of rows of raw pixels in Little CMS's pixel formats (TYPE_CMYK_8, TYPE_BGR_8, ...),
// for decoders that have rows no QImage holds, such as CMYK. Made once, used from any thread.
class RowColourTransform
{
public:
    // Throws std::runtime_error when a profile cannot be read or the two cannot be joined.
    RowColourTransform(const QByteArray &from, quint32 fromFormat, const QByteArray &to, quint32 toFormat);
    ~RowColourTransform();
    void convert(const void *from, void *to, int pixels) const;

private:
    std::shared_ptr<void> m_transform;
};
