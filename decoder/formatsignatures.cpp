/*
 * Recognises HEIF, AVIF, JPEG XL and Windows metafiles from a file's first bytes alone. The ISO
 * media checks share hasBrand, which reads the leading ftyp box. The other checks compare fixed
 * signatures and header fields.
 */
#include "decoder/formatsignatures.h"

#include <QtEndian>

#include <initializer_list>

namespace {

bool hasBrand(QByteArrayView head, std::initializer_list<const char *> brands)
{
    const auto known = [&brands](QByteArrayView brand) {
        for (const char *name : brands) {
            if (brand == QByteArrayView(name, 4))
                return true;
        }
        return false;
    };
    // The first box is "ftyp": its size, its name, the major brand, a version, compatible brands.
    if (head.size() < 16 || head.sliced(4, 4) != "ftyp")
        return false;
    // The box size comes from the first four bytes, big-endian. Under 16, the box cannot hold a
    // major brand and a version.
    const qsizetype boxSize = qFromBigEndian<quint32>(head.data());
    if (boxSize < 16)
        return false;
    if (known(head.sliced(8, 4)))
        return true;
    // Compatible brands run from offset 16 to the end of the box or of the head, whichever comes
    // first. A 32-byte box in a 64-byte head gives offsets 16, 20, 24 and 28.
    for (qsizetype at = 16; at + 4 <= qMin(boxSize, head.size()); at += 4) {
        if (known(head.sliced(at, 4)))
            return true;
    }
    return false;
}

} // namespace

bool IsAvifHead(QByteArrayView head) { return hasBrand(head, {"avif", "avis"}); }

bool IsHeifHead(QByteArrayView head)
{
    // Still pictures, and the sequences whose files also hold one.
    return hasBrand(head, {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis", "mif2", "miaf"});
}

bool IsJxlHead(QByteArrayView head)
{
    // A bare codestream, or the container's signature box.
    return head.startsWith("\xFF\x0A") || head.startsWith(QByteArrayView("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12));
}

bool IsWmfHead(QByteArrayView head)
{
    if (head.startsWith("\xD7\xCD\xC6\x9A"))
        return true;
    if (head.size() < 6)
        return false;
    // All three header words are little-endian: the type, then the header length in 16-bit words,
    // then the version.
    const quint16 type = qFromLittleEndian<quint16>(head.data());
    const quint16 headerWords = qFromLittleEndian<quint16>(head.data() + 2);
    const quint16 version = qFromLittleEndian<quint16>(head.data() + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool IsEmfHead(QByteArrayView head)
{
    // The record type at offset 0 must be 1 and the signature sits at offset 40, so 44 bytes are
    // needed.
    return head.size() >= 44 && qFromLittleEndian<quint32>(head.data()) == 1 && head.sliced(40, 4) == " EMF";
}
