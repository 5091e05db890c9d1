// Windows icons, through Qt's own decoder.

#include "decoder/formatloader.h"

#include "decoder/qtpicturereader.h"

namespace {

class IcoLoader : public FormatLoader
{
public:
    // Matches the four fixed bytes an icon file starts with.
    bool recognises(QByteArrayView head) const override { return head.startsWith(QByteArrayView("\0\0\1\0", 4)); }

    // Qt decodes the picture. The result carries no colour profile, warning or damage.
    DecodedPicture load(QIODevice &file) const override { return {ReadPictureWithQt(file, "ico"), {}, {}}; }
};

} // namespace

const FormatLoader &IcoFormatLoader()
{
    static const IcoLoader loader;
    return loader;
}
