// Windows bitmaps, through Qt's own decoder.

#include "decoder/formatloader.h"

#include "decoder/qtpicturereader.h"

namespace {

class BmpLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return head.startsWith("BM"); }

    DecodedPicture load(QIODevice &file) const override { return {ReadPictureWithQt(file, "bmp"), {}, {}}; }
};

} // namespace

const FormatLoader &BmpFormatLoader()
{
    static const BmpLoader loader;
    return loader;
}
