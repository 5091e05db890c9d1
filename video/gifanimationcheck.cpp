#include "video/gifanimationcheck.h"

#include "base/translate.h"
#include "video/animationbytes.h"

namespace {

constexpr qsizetype headerBytes = 13;   // the signature and the logical screen descriptor
constexpr char extension = 0x21;
constexpr char graphicControl = char(0xF9);
constexpr char imageDescriptor = 0x2C;
constexpr char trailer = 0x3B;

// The colour table that follows a descriptor whose flags are these.
qsizetype colourTableBytes(char flags)
{
    return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0;
}

// Passes a chain of data sub-blocks (a length byte, that many bytes) up to its empty one; false
// when the file ends first.
bool skipSubBlocks(QByteArrayView bytes, qsizetype &at)
{
    for (;;) {
        if (at >= bytes.size())
            return false;
        const int length = uchar(bytes[at++]);
        if (length == 0)
            return true;
        at += length;
    }
}

} // namespace

QString reasonGifAnimationIsIncomplete(const QString &fileName, int frameCount, int frameDurationMs)
{
    const AnimationBytes file(fileName);
    if (!file.problem().isEmpty())
        return file.problem();
    const QByteArrayView bytes = file.bytes();
    const QString incomplete = animationUnreadable(Translate(QStringLiteral("not a complete GIF file")));
    if (bytes.size() < headerBytes || !(bytes.startsWith("GIF89a") || bytes.startsWith("GIF87a")))
        return incomplete;

    qsizetype at = headerBytes + colourTableBytes(bytes[10]);
    qint64 playsMs = 0;
    int delayCs = 0;   // the delay of the next image, in hundredths of a second
    for (;;) {
        if (at >= bytes.size())
            return incomplete;
        const char block = bytes[at++];
        if (block == trailer)
            break;
        if (block == extension) {
            if (at >= bytes.size())
                return incomplete;
            // A graphic control block: its length (4), flags, the delay (two bytes, low first), ...
            if (bytes[at++] == graphicControl && at + 4 <= bytes.size() && bytes[at] == 4)
                delayCs = uchar(bytes[at + 2]) | uchar(bytes[at + 3]) << 8;
        } else if (block == imageDescriptor) {
            // Its place and size (8 bytes), flags, a colour table, the smallest code size.
            if (at + 9 > bytes.size())
                return incomplete;
            at += 9 + colourTableBytes(bytes[at + 8]) + 1;
            playsMs += qint64(delayCs) * 10;
            delayCs = 0;
        } else {
            return incomplete;
        }
        if (!skipSubBlocks(bytes, at))
            return incomplete;
    }
    return animationTooShort(playsMs, frameCount, frameDurationMs);
}
