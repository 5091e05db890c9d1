/*
 * Builds and checks the byte messages passed between the program and the decoding child. A request
 * is four magic bytes, a mode byte and the loader's name. Every answer starts with four other
 * magic bytes and a 32-bit little-endian kind, followed by either a fixed layout of little-endian
 * fields or free bytes. kindOf gates every parser, and the parsers reject wrong sizes, unsendable
 * formats and counts past the header's limits before the caller gets any value. Text from the
 * child always passes through cleanText.
 */
#include "compositing/decoderprotocol.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace decoderprotocol {

namespace {

constexpr char requestMagic[4] = {'Z', 'D', 'Q', '1'};
constexpr char answerMagic[4] = {'Z', 'D', 'A', '1'};
constexpr qsizetype answerHeaderBytes = 8;  // magic and kind
constexpr qsizetype damageBytes = 2 * 8;
// The 8-byte head, four 32-bit fields (width, height, format, a zero pad), three 64-bit counts and
// the 16-byte damage: 8 + 16 + 24 + 16 = 64 bytes.
constexpr qsizetype pictureBytes = answerHeaderBytes + 4 * 4 + 3 * 8 + damageBytes;

// A damage's flags.
constexpr quint64 damaged = 1;
constexpr quint64 damagedFromBottom = 2;
// The 8-byte head, four 32-bit fields (width, height, format, row bytes) and the 64-bit profile
// size: 8 + 16 + 8 = 32 bytes.
constexpr qsizetype rowsBeginBytes = answerHeaderBytes + 4 * 4 + 8;

// Writes only the head; extra just sizes the reservation for the body the caller appends.
QByteArray answer(Kind kind, qsizetype extra = 0)
{
    QByteArray bytes;
    bytes.reserve(answerHeaderBytes + extra);
    bytes.append(answerMagic, 4);
    char word[4];
    qToLittleEndian(quint32(kind), word);
    bytes.append(word, 4);
    return bytes;
}

void append32(QByteArray &bytes, quint32 value)
{
    char word[4];
    qToLittleEndian(value, word);
    bytes.append(word, 4);
}

void append64(QByteArray &bytes, qint64 value)
{
    char word[8];
    qToLittleEndian(value, word);
    bytes.append(word, 8);
}

void appendDamage(QByteArray &bytes, const std::optional<PictureDamage> &damage)
{
    // Two 64-bit words: flags (1 damaged, 2 from the bottom) and rows read. No damage writes both
    // as zero, the only form parseDamage takes for it; damage from the bottom with 10 rows read
    // writes 3 and 10.
    append64(bytes, damage ? damaged | (damage->fromBottom ? damagedFromBottom : 0) : 0);
    append64(bytes, damage ? damage->rowsRead : 0);
}

// False when the count is none the picture can have.
bool parseDamage(const char *p, qint64 height, std::optional<PictureDamage> &damage)
{
    const quint64 flags = qFromLittleEndian<quint64>(p);
    const qint64 rowsRead = qFromLittleEndian<qint64>(p + 8);
    // Cleared first, so a rejected count leaves no damage from an earlier parse.
    damage.reset();
    if (flags == 0)
        return rowsRead == 0;
    // Unknown bits, the from-bottom bit without the damaged bit, or a count outside -1..height
    // reject; with height 100, a count of 101 fails.
    if ((flags & ~(damaged | damagedFromBottom)) != 0 || !(flags & damaged) || rowsRead < -1 || rowsRead > height)
        return false;
    damage = PictureDamage{rowsRead, bool(flags & damagedFromBottom)};
    return true;
}

} // namespace

QByteArray encodeRequest(const Request &request)
{
    QByteArray bytes(requestMagic, 4);
    bytes.append(char(request.mode));
    // The name is cut to 64 bytes here, while decodeRequest takes whatever follows the mode byte.
    bytes.append(request.loader.left(64));
    return bytes;
}

bool decodeRequest(QByteArrayView bytes, Request &request)
{
    if (bytes.size() < 5 || std::memcmp(bytes.data(), requestMagic, 4) != 0)
        return false;
    // The mode byte is read unsigned, and only 1 and 2 pass.
    const auto mode = Mode(quint8(bytes[4]));
    if (mode != Mode::Whole && mode != Mode::Rows)
        return false;
    request.mode = mode;
    request.loader = bytes.sliced(5).toByteArray();
    return true;
}

bool isSendableFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_BGR888:
    case QImage::Format_RGB888:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

QByteArray pictureMessage(const PictureHeader &header)
{
    QByteArray bytes = answer(Kind::Picture, pictureBytes);
    append32(bytes, quint32(header.width));
    append32(bytes, quint32(header.height));
    append32(bytes, quint32(header.format));
    // The pad keeps the three 64-bit counts at body offsets 16, 24 and 32, where parsePicture
    // reads them.
    append32(bytes, 0);
    append64(bytes, header.bytesPerLine);
    append64(bytes, header.profileBytes);
    append64(bytes, header.warningBytes);
    appendDamage(bytes, header.damage);
    return bytes;
}

QByteArray failureMessage(const QString &reason)
{
    // Cut to maxTextBytes before sending, the most cleanText keeps on the other side.
    const QByteArray text = reason.toUtf8().left(maxTextBytes);
    return answer(Kind::Failure, text.size()) + text;
}

QByteArray unrecognisedMessage() { return answer(Kind::Unrecognised); }

// The name goes as given; parseElsewhere accepts only 1 to maxLoaderNameBytes lower-case letters.
QByteArray elsewhereMessage(QByteArrayView loader) { return answer(Kind::Elsewhere, loader.size()) + loader.toByteArray(); }

QByteArray rowsBeginMessage(const RowsHeader &header)
{
    QByteArray bytes = answer(Kind::RowsBegin, rowsBeginBytes - answerHeaderBytes);
    append32(bytes, quint32(header.size.width()));
    append32(bytes, quint32(header.size.height()));
    append32(bytes, quint32(header.format));
    // parseRowsBegin rejects a row size that differs from packedRowBytes for this width and
    // format.
    append32(bytes, quint32(header.rowBytes));
    append64(bytes, header.profileBytes);
    return bytes;
}

qint64 packedRowBytes(int width, QImage::Format format)
{
    // Bits per pixel times width, rounded up to whole bytes: width 5 in Format_RGB888 (24 bits)
    // gives (120 + 7) / 8 = 15.
    return (qint64(width) * QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
}

// Only the 8-byte head; the sender appends the row bytes, and rowsOf slices the head off again.
QByteArray rowsHeader() { return answer(Kind::Rows); }

QByteArray rowsEndMessage(const RowsEnd &end)
{
    const QByteArray warning = end.warning.toUtf8().left(maxTextBytes);
    // A larger profile is dropped whole rather than cut, and its written size is then zero.
    const QByteArray profile = end.iccProfile.size() <= maxRowsEndProfileBytes ? end.iccProfile : QByteArray();
    QByteArray bytes = answer(Kind::RowsEnd, damageBytes + 8 + profile.size() + warning.size());
    appendDamage(bytes, end.damage);
    append64(bytes, profile.size());
    // The warning fills the rest, so its length follows from the message size.
    return bytes + profile + warning;
}

Kind kindOf(QByteArrayView message)
{
    if (message.size() < answerHeaderBytes || std::memcmp(message.data(), answerMagic, 4) != 0)
        return Kind::Invalid;
    // Only the listed kinds pass the switch; any other value, 0 included, yields Invalid.
    const quint32 kind = qFromLittleEndian<quint32>(message.data() + 4);
    switch (Kind(kind)) {
    case Kind::Picture:
    case Kind::Failure:
    case Kind::RowsBegin:
    case Kind::Rows:
    case Kind::RowsEnd:
    case Kind::Unrecognised:
    case Kind::Elsewhere:
        return Kind(kind);
    case Kind::Invalid:
        break;
    }
    return Kind::Invalid;
}

bool parsePicture(QByteArrayView message, PictureHeader &header)
{
    // The size must be exactly pictureBytes; trailing bytes reject too.
    if (kindOf(message) != Kind::Picture || message.size() != pictureBytes)
        return false;
    const char *p = message.data() + answerHeaderBytes;
    header.width = qFromLittleEndian<qint32>(p);
    header.height = qFromLittleEndian<qint32>(p + 4);
    // The 32-bit pad at body offset 12 is skipped.
    header.format = QImage::Format(qFromLittleEndian<quint32>(p + 8));
    header.bytesPerLine = qFromLittleEndian<qint64>(p + 16);
    header.profileBytes = qFromLittleEndian<qint64>(p + 24);
    header.warningBytes = qFromLittleEndian<qint64>(p + 32);
    // The damage's count is checked against the height just read.
    return header.width > 0 && header.height > 0 && isSendableFormat(header.format) && header.bytesPerLine > 0
        && header.profileBytes >= 0 && header.profileBytes <= maxProfileBytes && header.warningBytes >= 0
        && header.warningBytes <= maxTextBytes && parseDamage(p + 40, header.height, header.damage);
}

// Expects a message kindOf has classed as Failure, so at least the 8-byte head is there to slice
// off.
QString parseFailure(QByteArrayView message) { return cleanText(message.sliced(answerHeaderBytes)); }

bool parseElsewhere(QByteArrayView message, QByteArray &loader)
{
    if (kindOf(message) != Kind::Elsewhere)
        return false;
    const QByteArrayView name = message.sliced(answerHeaderBytes);
    // "png" passes; an empty name, 17 letters, or any capital, digit or punctuation fails.
    if (name.isEmpty() || name.size() > maxLoaderNameBytes)
        return false;
    for (const char c : name) {
        if (c < 'a' || c > 'z')
            return false;
    }
    loader = name.toByteArray();
    return true;
}

bool parseRowsBegin(QByteArrayView message, RowsHeader &header)
{
    if (kindOf(message) != Kind::RowsBegin || message.size() != rowsBeginBytes)
        return false;
    const char *p = message.data() + answerHeaderBytes;
    header.size = QSize(qFromLittleEndian<qint32>(p), qFromLittleEndian<qint32>(p + 4));
    header.format = QImage::Format(qFromLittleEndian<quint32>(p + 8));
    header.rowBytes = qFromLittleEndian<quint32>(p + 12);
    header.profileBytes = qFromLittleEndian<qint64>(p + 16);
    return header.size.width() > 0 && header.size.height() > 0 && isSendableFormat(header.format)
        && header.rowBytes == packedRowBytes(header.size.width(), header.format) && header.profileBytes >= 0
        && header.profileBytes <= maxProfileBytes;
}

bool parseRowsEnd(QByteArrayView message, qint64 height, RowsEnd &end)
{
    constexpr qsizetype fixedBytes = answerHeaderBytes + damageBytes + 8;
    if (kindOf(message) != Kind::RowsEnd || message.size() < fixedBytes)
        return false;
    const qint64 profileBytes = qFromLittleEndian<qint64>(message.data() + answerHeaderBytes + damageBytes);
    // With fixedBytes 32, a 40-byte message declaring a 5-byte profile leaves a 3-byte warning; a
    // declared profile longer than the remaining bytes, or a warning over maxTextBytes, rejects.
    if (profileBytes < 0 || profileBytes > maxRowsEndProfileBytes || message.size() - fixedBytes < profileBytes
        || message.size() - fixedBytes - profileBytes > maxTextBytes)
        return false;
    // height comes from the caller, the picture's own from RowsBegin.
    if (!parseDamage(message.data() + answerHeaderBytes, height, end.damage))
        return false;
    end.iccProfile = message.sliced(fixedBytes, qsizetype(profileBytes)).toByteArray();
    end.warning = cleanText(message.sliced(fixedBytes + qsizetype(profileBytes)));
    return true;
}

// Expects a message kindOf has classed as Rows; everything after the head is row bytes.
QByteArrayView rowsOf(QByteArrayView message) { return message.sliced(answerHeaderBytes); }

QString cleanText(QByteArrayView utf8)
{
    // Cut before decoding, so at most maxTextBytes bytes are decoded; fromUtf8 turns invalid bytes
    // into replacement characters. Control and format characters become spaces, and trimming drops
    // them at the ends: "\tbad\n" gives "bad".
    QString text = QString::fromUtf8(utf8.first(std::min(utf8.size(), maxTextBytes)));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

} // namespace decoderprotocol
