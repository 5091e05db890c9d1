// Windows metafiles (WMF) and enhanced metafiles (EMF), drawn at their own size
// (metafilepicture.h). The header is checked before either library sees a byte.

#include "decoder/formatloader.h"

#include "decoder/devicebytes.h"
#include "decoder/formatsignatures.h"
#include "decoder/metafilepicture.h"

namespace {

// Far beyond any real drawing.
constexpr qint64 maxMetafileBytes = qint64(256) << 20;

class WmfLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return IsWmfHead(head); }
    DecodedPicture load(QIODevice &file) const override { return {LoadWmfPicture(DeviceBytes(file, maxMetafileBytes)), {}, {}}; }
    // The fonts both kinds draw their text with.
    void prepare() const override { PrepareMetafileDrawing(); }
};

class EmfLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return IsEmfHead(head); }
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
