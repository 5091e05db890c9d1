// The readers of colour profiles and orientation tags where they meet outside bytes: JPEG APP2
// markers, PNG iCCP and cICP chunks, TIFF directories, EXIF data. Whatever they return is a
// profile Little CMS can be asked about without harm, and an orientation from 1 to 8.
// Input: the start of a JPEG, PNG or TIFF file, or EXIF data.

#include "compositing/colourprofile.h"
#include "decoder/embeddedprofile.h"
#include "decoder/exiforientation.h"
#include "fuzzcheck.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const int orientation = ExifOrientation(bytes);
    FUZZ_CHECK(orientation >= 1 && orientation <= 8);
    const QByteArray profile = EmbeddedColourProfile(bytes);
    FUZZ_CHECK(profile.size() <= (32 << 20));
    // The profile is asked about as a loaded picture's is; a usable one keeps its bytes.
    const QByteArray usable = UsableProfile(profile);
    FUZZ_CHECK(usable.isEmpty() || usable == profile);
    return 0;
}
