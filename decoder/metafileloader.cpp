// Windows metafiles (WMF) and enhanced metafiles (EMF), drawn at their own size
// (metafilepicture.h). The header is checked before either library sees a byte.

#include "decoder/formatloader.h"

#include "decoder/devicebytes.h"
#include "decoder/metafilepicture.h"

#include <QtEndian>

namespace {

// Far beyond any real drawing.
constexpr qint64 maxMetafileBytes = qint64(256) << 20;

class WmfLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override
    {
        // The placeable header's key, or a plain header: in memory or on disk, nine words long,
        // version 1 or 3.
        if (head.startsWith("\xD7\xCD\xC6\x9A"))
            return true;
        if (head.size() < 6)
            return false;
        const quint16 type = qFromLittleEndian<quint16>(head.data());
        const quint16 headerWords = qFromLittleEndian<quint16>(head.data() + 2);
        const quint16 version = qFromLittleEndian<quint16>(head.data() + 4);
        return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
    }

    DecodedPicture load(QIODevice &file) const override { return {LoadWmfPicture(DeviceBytes(file, maxMetafileBytes)), {}, {}}; }
};

class EmfLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override
    {
        return head.size() >= 44 && qFromLittleEndian<quint32>(head.data()) == 1 && head.sliced(40, 4) == " EMF";
    }

    DecodedPicture load(QIODevice &file) const override { return {LoadEmfPicture(DeviceBytes(file, maxMetafileBytes)), {}, {}}; }
};

} // namespace

const FormatLoader &WmfFormatLoader()
{
    static const WmfLoader loader;
    return loader;
}

const FormatLoader &EmfFormatLoader()
{
    static const EmfLoader loader;
    return loader;
}
