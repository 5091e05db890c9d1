// The helper knows the JPEG XL formats by their first bytes before it has libjxl: it must know
// them exactly as libjxl's own signature check does.

#include "decoder/formatsignatures.h"

#include <QByteArray>

#include <jxl/decode.h>

#include <gtest/gtest.h>

namespace {

TEST(FormatSignatures, JpegXlIsKnownAsLibjxlKnowsIt)
{
    const QByteArray container("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12);
    QByteArray changed = container;
    changed[5] = 'Y';
    const QByteArray heads[] = {
        QByteArray("\xFF\x0A", 2),
        QByteArray("\xFF\x0A") + QByteArray(62, '\x55'),
        container,
        container + QByteArray("\0\0\0\x14" "ftypjxl ", 12),
        container.left(11),
        changed,
        QByteArray("\xFF"),
        QByteArray("\xFF\x0B"),
        QByteArray("\x0A\xFF"),
        QByteArray(),
        QByteArray("\x89PNG\r\n\x1A\n"),
        QByteArray("\xFF\xD8\xFF\xE0"),
    };
    for (const QByteArray &head : heads) {
        const JxlSignature signature = JxlSignatureCheck(reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size()));
        EXPECT_EQ(IsJxlHead(head), signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER) << head.toHex().toStdString();
    }
}

} // namespace
