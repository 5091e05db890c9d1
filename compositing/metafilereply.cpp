/*
 * Builds and reads the reply the metafile helper sends back. A reply starts with a 16-byte header:
 * four magic bytes, then three little-endian 32-bit words holding a kind and two values. After the
 * header come either premultiplied ARGB pixels or a UTF-8 reason. The writer sends
 * MetafilePictureHeader and then appends the rows itself. ParseMetafileReply checks the magic, the
 * kind and the exact byte count before building an image, and it turns a failure reply into a
 * std::runtime_error that carries the helper's text.
 */
#include "compositing/metafilereply.h"

#include "base/translate.h"
#include "compositing/picturesizepolicy.h"

#include <QtEndian>

#include <stdexcept>

namespace {

constexpr char magic[4] = {'Z', 'M', 'F', '1'};
constexpr quint32 pictureKind = 1;
constexpr quint32 failureKind = 2;
// Four words, so the pixels after it stay aligned for QImage.
constexpr qsizetype headerSize = 16;

// The kind word sits at offset 4, first at 8 and second at 12. A picture reply puts its width and
// height there, and a failure reply puts its text's byte count and a zero.
QByteArray header(quint32 kind, quint32 first, quint32 second)
{
    QByteArray bytes(headerSize, '\0');
    std::memcpy(bytes.data(), magic, 4);
    qToLittleEndian(kind, bytes.data() + 4);
    qToLittleEndian(first, bytes.data() + 8);
    qToLittleEndian(second, bytes.data() + 12);
    return bytes;
}

[[noreturn]] void badReply()
{
    throw std::runtime_error(Translate(QStringLiteral("the metafile reader gave an unusable answer")).toStdString());
}

void releaseReply(void *reply) { delete static_cast<QByteArray *>(reply); }

} // namespace

QByteArray MetafilePictureHeader(int width, int height) { return header(pictureKind, quint32(width), quint32(height)); }

QByteArray MetafileFailureReply(const QString &reason)
{
    const QByteArray text = reason.toUtf8();
    // The first word counts UTF-8 bytes, not characters: "é" counts as 2.
    return header(failureKind, quint32(text.size()), 0) + text;
}

QImage ParseMetafileReply(const QByteArray &reply)
{
    if (reply.size() < headerSize || std::memcmp(reply.constData(), magic, 4) != 0)
        badReply();
    const quint32 kind = qFromLittleEndian<quint32>(reply.constData() + 4);
    const quint32 first = qFromLittleEndian<quint32>(reply.constData() + 8);
    const quint32 second = qFromLittleEndian<quint32>(reply.constData() + 12);
    if (kind == failureKind) {
        // The length must match exactly, so a reply with missing or extra bytes is refused as
        // unusable and never shown as a cut-off reason.
        if (quint64(reply.size() - headerSize) != first)
            badReply();
        throw std::runtime_error(QString::fromUtf8(reply.constData() + headerSize, qsizetype(first)).toStdString());
    }
    if (kind != pictureKind)
        badReply();
    // The size is checked before anything is multiplied. With each side at most MaxPictureSide, 4
    // × width still fits in an int, and the byte count fits in a qint64.
    const QString problem = PictureSizeProblem(first, second);
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    const qint64 bytesPerLine = 4 * qint64(first);
    // For example, a 10 × 3 picture has 40 bytes a row, so its reply must be 16 + 120 = 136 bytes
    // long.
    if (reply.size() - headerSize != bytesPerLine * second)
        badReply();
    // The picture keeps its own reference to the reply's bytes instead of copying them.
    auto *kept = new QByteArray(reply);
    const uchar *pixels = reinterpret_cast<const uchar *>(kept->constData()) + headerSize;
    // The image borrows the heap copy's bytes from the end of the header, and releaseReply deletes
    // that copy once the image data is released.
    return QImage(pixels, int(first), int(second), qsizetype(bytesPerLine), QImage::Format_ARGB32_Premultiplied,
                  releaseReply, kept);
}
