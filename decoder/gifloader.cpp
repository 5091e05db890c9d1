// GIF pictures, through Qt's own decoder.

#include "decoder/formatloader.h"

#include "decoder/qtpicturereader.h"

namespace {

class GifLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); }

    DecodedPicture load(QIODevice &file) const override { return {ReadPictureWithQt(file, "gif"), {}, {}}; }
};

} // namespace

const FormatLoader &GifFormatLoader()
{
    static const GifLoader loader;
    return loader;
}
