// The size check where it meets outside bytes: the size a header declares, and the PNG reader,
// which holds that size to the policy before it allocates a row. Whatever the reader returns has
// the declared size and is a picture the policy takes; whatever it refuses has a reason.
// Input: the start of a picture file (BMP, GIF or PNG).

#include "decoder/declaredpicturesize.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/pngreader.h"
#include "fuzzcheck.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const DeclaredSize declared = DeclaredPictureSize(bytes);
    // Every size a header can state fits the 64-bit figures, and a side below one is always refused.
    FUZZ_CHECK(declared.width >= -0x80000000ll && declared.width <= 0xFFFFFFFFll);
    FUZZ_CHECK(declared.height >= 0 && declared.height <= 0xFFFFFFFFll);
    if (declared.width < 1 && (declared.width != 0 || declared.height != 0))
        FUZZ_CHECK(!PictureSizeProblem(declared.width, declared.height).isEmpty());
    if (!HasPngSignature(bytes))
        return 0;

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        const QImage picture = readPngPicture(buffer);
        FUZZ_CHECK(!picture.isNull());
        FUZZ_CHECK(picture.width() == declared.width && picture.height() == declared.height);
        FUZZ_CHECK(PictureSizeProblem(picture.width(), picture.height()).isEmpty());
    } catch (const std::runtime_error &error) {
        FUZZ_CHECK(*error.what() != '\0');
    }
    return 0;
}
