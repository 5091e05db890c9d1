// GIF pictures, through Qt's own decoder.

#include "decoder/formatloader.h"

#include "decoder/qtpicturereader.h"
#include "decoder/truncatedrows.h"

#include <QIODevice>

namespace {

class GifLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); }

    DecodedPicture load(QIODevice &file) const override
    {
        DecodedPicture picture{ReadPictureWithQt(file, "gif"), {}, {}};
        // Qt's decoder gives a file cut short without a word; the file says how much of it is real.
        if (file.seek(0))
            picture.damage = GifDamage(file);
        return picture;
    }
};

} // namespace

const FormatLoader &GifFormatLoader()
{
    static const GifLoader loader;
    return loader;
}
