/*
 * Puts an ICC profile into JPEG bytes: WithColourProfile cuts it into numbered APP2 segments, and
 * insertionPoint finds where they go, after the start marker and any APP0 segments.
 */
#include "compositing/jpegprofilemarkers.h"

#include <QtEndian>

#include <algorithm>

#include <stdexcept>

namespace {

// The length field counts its own two bytes and the 14-byte tag, sequence and count, leaving 65519
// profile bytes for each segment.
constexpr qsizetype maxPieceBytes = 65535 - 2 - 14;

// Where the markers go: after the start of image and the APP0 segments that must come first.
qsizetype insertionPoint(const QByteArray &jpeg)
{
    qsizetype offset = 2;
    while (offset + 4 <= jpeg.size() && uchar(jpeg[offset]) == 0xff && uchar(jpeg[offset + 1]) == 0xe0)
        offset += 2 + qFromBigEndian<quint16>(jpeg.constData() + offset + 2);
    // Clamped so that an APP0 length running past the data's end still gives a valid position.
    return std::min(offset, jpeg.size());
}

} // namespace

QByteArray WithColourProfile(const QByteArray &jpeg, const QByteArray &icc)
{
    if (icc.isEmpty())
        return jpeg;
    // Ceiling division: a 70000-byte profile needs two markers.
    const qsizetype markers = (icc.size() + maxPieceBytes - 1) / maxPieceBytes;
    if (markers > 255)
        throw std::runtime_error("the colour profile is too large for a JPEG file");
    QByteArray segments;
    segments.reserve(icc.size() + markers * 18);
    for (qsizetype i = 0; i < markers; ++i) {
        const QByteArray piece = icc.mid(i * maxPieceBytes, maxPieceBytes);
        const auto length = quint16(2 + 14 + piece.size());
        segments.append("\xff\xe2", 2);
        segments.append(char(length >> 8)).append(char(length & 0xff));
        segments.append("ICC_PROFILE", 12);
        // Sequence numbers start at 1, then the total count.
        segments.append(char(i + 1)).append(char(markers));
        segments.append(piece);
    }
    QByteArray result = jpeg;
    result.insert(insertionPoint(jpeg), segments);
    return result;
}
