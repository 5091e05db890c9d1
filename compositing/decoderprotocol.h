#pragma once
// What the program and the decoding helper's child say to each other: the program asks for one
// picture, whole or a row at a time; the child answers with the picture (its pixels in a sealed
// memory file sent along), its rows, or the reason it has none. The program trusts nothing in an
// answer it has not checked: the child has read outside bytes.

#include "compositing/picturedamage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace decoderprotocol {

enum class Mode : quint8 {
    Whole = 1,
    // Rows, top first: the loader's own (see FormatLoader::openRows), or else the whole picture's,
    // decoded in the child and sent a row at a time.
    Rows = 2,
};

struct Request {
    Mode mode = Mode::Whole;
    QByteArray loader;  // the loader's name, empty: by content
};

QByteArray encodeRequest(const Request &request);
// False for bytes that are no request.
bool decodeRequest(QByteArrayView bytes, Request &request);

enum class Kind : quint32 {
    Invalid = 0,
    Picture = 1,    // a picture header; the memory file holds pixels, then profile, then warning
    Failure = 2,    // the reason, UTF-8
    RowsBegin = 3,  // the picture's size and row format; its rows follow in Rows messages, top first
    Rows = 4,       // the next bytes of rows, continuing where the last message stopped
    RowsEnd = 5,    // after the last row: the file's damage, the profile, the loader's warning (UTF-8)
    Unrecognised = 6, // asked for by content, the file is in none of the formats known so
    Elsewhere = 7,    // the file is of a format this server does not decode: ask again for its loader (the name)
};

struct PictureHeader {
    qint32 width = 0;
    qint32 height = 0;
    QImage::Format format = QImage::Format_Invalid;
    qint64 bytesPerLine = 0;
    qint64 profileBytes = 0;
    qint64 warningBytes = 0;
    std::optional<PictureDamage> damage;  // rowsRead -1 (unknown) up to the height
};

// The formats a picture may be sent in.
bool isSendableFormat(QImage::Format format);

// The longest reason and warning the program takes, in bytes.
inline constexpr qsizetype maxTextBytes = 2000;
inline constexpr qsizetype maxProfileBytes = 16 << 20;
// A Rows message carries at most this many bytes of rows.
inline constexpr qsizetype maxRowBytesPerMessage = 128 << 10;

QByteArray pictureMessage(const PictureHeader &header);
QByteArray failureMessage(const QString &reason);
QByteArray unrecognisedMessage();
QByteArray elsewhereMessage(QByteArrayView loader);
struct RowsHeader {
    QSize size;
    QImage::Format format = QImage::Format_Invalid;  // a sendable format
    qint64 rowBytes = 0;                             // the row's pixels, nothing after them
    qint64 profileBytes = 0;                         // the rows' colour profile, in a memory file sent along
};

QByteArray rowsBeginMessage(const RowsHeader &header);
// The header of a Rows message; the bytes follow it.
QByteArray rowsHeader();

struct RowsEnd {
    std::optional<PictureDamage> damage;
    QString warning;
    // Only for a whole picture sent as rows, and only up to maxRowsEndProfileBytes.
    QByteArray iccProfile;
};
inline constexpr qsizetype maxRowsEndProfileBytes = 128 << 10;
QByteArray rowsEndMessage(const RowsEnd &end);

Kind kindOf(QByteArrayView message);
// Each parser is false for a message that is not well-formed.
bool parsePicture(QByteArrayView message, PictureHeader &header);
// The reason, cut to maxTextBytes and stripped of control characters.
QString parseFailure(QByteArrayView message);
// The loader's name: a few lower-case letters, at most maxLoaderNameBytes.
bool parseElsewhere(QByteArrayView message, QByteArray &loader);
inline constexpr qsizetype maxLoaderNameBytes = 16;
bool parseRowsBegin(QByteArrayView message, RowsHeader &header);
// height: the picture's, which a count of rows read may not pass.
bool parseRowsEnd(QByteArrayView message, qint64 height, RowsEnd &end);

// The bytes a row of width pixels takes in format, nothing after them.
qint64 packedRowBytes(int width, QImage::Format format);
// The bytes of rows in a Rows message.
QByteArrayView rowsOf(QByteArrayView message);

// Text from the child made safe to show: valid UTF-8, no control characters, at most maxTextBytes.
QString cleanText(QByteArrayView utf8);

} // namespace decoderprotocol
