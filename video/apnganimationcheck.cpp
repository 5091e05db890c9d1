#include "video/apnganimationcheck.h"

#include "base/translate.h"
#include "video/animationbytes.h"

#include <zlib.h>

namespace {

constexpr qsizetype signatureBytes = 8;
constexpr qsizetype chunkFrameBytes = 12;   // length, type and CRC around a chunk's data
constexpr qsizetype frameControlBytes = 26;
constexpr qsizetype animationControlBytes = 8;

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 | quint32(uchar(bytes[at + 2])) << 8
           | quint32(uchar(bytes[at + 3]));
}

quint16 bigEndian16(QByteArrayView bytes, qsizetype at)
{
    return quint16(uchar(bytes[at]) << 8 | uchar(bytes[at + 1]));
}

// Whether the chunk's CRC, over its type and data, matches them. zlib's takes a length of at most
// 4 GiB a call, more than a chunk holds.
bool crcMatches(QByteArrayView bytes, qsizetype at, quint32 length)
{
    const auto *checked = reinterpret_cast<const Bytef *>(bytes.data() + at + 4);
    return crc32(crc32(0, nullptr, 0), checked, uInt(length) + 4) == bigEndian32(bytes, at + 8 + length);
}

} // namespace

QString reasonApngAnimationIsIncomplete(const QString &fileName, int frameCount, int frameDurationMs)
{
    const AnimationBytes file(fileName);
    if (!file.problem().isEmpty())
        return file.problem();
    const QByteArrayView bytes = file.bytes();
    const QString incomplete = animationUnreadable(Translate(QStringLiteral("not a complete PNG file")));
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return incomplete;

    qint64 declaredFrames = -1;
    qint64 frames = 0;
    double playsMs = 0;
    bool ended = false;
    for (qsizetype at = signatureBytes; !ended;) {
        if (bytes.size() - at < chunkFrameBytes)
            return incomplete;
        const quint32 length = bigEndian32(bytes, at);
        // The format keeps lengths below 2^31.
        if (length > 0x7fffffffu || qint64(length) > bytes.size() - at - chunkFrameBytes || !crcMatches(bytes, at, length))
            return incomplete;
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        const qsizetype data = at + 8;
        if (type == "acTL" && length >= animationControlBytes) {
            declaredFrames = bigEndian32(bytes, data);
        } else if (type == "fcTL" && length >= frameControlBytes) {
            ++frames;
            // The delay is a fraction of seconds; a denominator of 0 means hundredths.
            const quint16 numerator = bigEndian16(bytes, data + 20);
            const quint16 denominator = bigEndian16(bytes, data + 22);
            playsMs += numerator * 1000.0 / (denominator == 0 ? 100 : denominator);
        } else if (type == "IEND") {
            ended = true;
        }
        at = data + length + 4;
    }
    if (declaredFrames != frames)
        return incomplete;
    return animationTooShort(qRound64(playsMs), frameCount, frameDurationMs);
}
