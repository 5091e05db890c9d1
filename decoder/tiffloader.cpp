// TIFF, through Qt's decoder (libtiff). libtiff's own messages become the reason.

#include "decoder/formatloader.h"

#include "decoder/qtpicturereader.h"

namespace {

class TiffLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override
    {
        // Both byte orders ("II" little-endian, "MM" big-endian) of classic TIFF, then of BigTIFF.
        return head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4))
            // BigTIFF
            || head.startsWith(QByteArrayView("II+\0", 4)) || head.startsWith(QByteArrayView("MM\0+", 4));
    }

    // Only the pixels are filled; the other fields stay empty, so the picture carries no colour
    // profile.
    DecodedPicture load(QIODevice &file) const override { return {ReadTiffWithQt(file), {}, {}}; }
};

} // namespace

const FormatLoader &TiffFormatLoader()
{
    // Made on the first call and shared by every caller.
    static const TiffLoader loader;
    return loader;
}
