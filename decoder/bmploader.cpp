// Windows bitmaps, through Qt's own decoder.

#include "decoder/formatloader.h"

#include "decoder/qtpicturereader.h"
#include "decoder/truncatedrows.h"

#include <QIODevice>

namespace {

class BmpLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return head.startsWith("BM"); }

    DecodedPicture load(QIODevice &file) const override
    {
        DecodedPicture picture{ReadPictureWithQt(file, "bmp"), {}, {}};
        // Qt's decoder gives a file cut short without a word; the file says how much of it is real.
        if (file.seek(0))
            picture.damage = BmpDamage(file);
        return picture;
    }
};

} // namespace

const FormatLoader &BmpFormatLoader()
{
    static const BmpLoader loader;
    return loader;
}
