// The program's reading of what a decoding child answers, where it meets bytes from a process
// that has read a hostile picture: whatever the child sends, a picture header that is accepted
// describes a picture in a sendable format with a count of damaged rows it can have, rows are announced with the length their format gives
// them, a reason is short and free of control characters, and a loader named to ask again is a short
// lower-case word. Input: one message from a child.

#include "compositing/decoderprotocol.h"
#include "compositing/picturesizepolicy.h"
#include "fuzzcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace decoderprotocol;
    const QByteArrayView message(reinterpret_cast<const char *>(data), qsizetype(size));
    switch (kindOf(message)) {
    case Kind::Picture: {
        PictureHeader header;
        if (parsePicture(message, header)) {
            FUZZ_CHECK(header.width > 0 && header.height > 0 && isSendableFormat(header.format));
            FUZZ_CHECK(header.profileBytes >= 0 && header.profileBytes <= maxProfileBytes);
            FUZZ_CHECK(header.warningBytes >= 0 && header.warningBytes <= maxTextBytes);
            FUZZ_CHECK(!header.damage || (header.damage->rowsRead >= -1 && header.damage->rowsRead <= header.height));
        }
        break;
    }
    case Kind::Failure: {
        const QString reason = parseFailure(message);
        FUZZ_CHECK(reason.toUtf8().size() <= 3 * maxTextBytes);
        for (const QChar c : reason)
            FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
        break;
    }
    case Kind::RowsBegin: {
        RowsHeader header;
        if (parseRowsBegin(message, header)) {
            FUZZ_CHECK(header.size.width() > 0 && header.size.height() > 0 && isSendableFormat(header.format));
            FUZZ_CHECK(header.rowBytes == packedRowBytes(header.size.width(), header.format));
            FUZZ_CHECK(header.profileBytes >= 0 && header.profileBytes <= maxProfileBytes);
        }
        break;
    }
    case Kind::Elsewhere: {
        QByteArray loader;
        if (parseElsewhere(message, loader)) {
            FUZZ_CHECK(!loader.isEmpty() && loader.size() <= maxLoaderNameBytes);
            for (const char c : loader)
                FUZZ_CHECK(c >= 'a' && c <= 'z');
        }
        break;
    }
    case Kind::Unrecognised:
    case Kind::Rows:
        FUZZ_CHECK(rowsOf(message).size() == message.size() - 8);
        break;
    case Kind::RowsEnd: {
        RowsEnd end;
        const qint64 height = 1000;
        if (parseRowsEnd(message, height, end)) {
            FUZZ_CHECK(!end.damage || (end.damage->rowsRead >= -1 && end.damage->rowsRead <= height));
            FUZZ_CHECK(end.warning.toUtf8().size() <= 3 * maxTextBytes);
        }
        break;
    }
    case Kind::Invalid:
        break;
    }
    return 0;
}
