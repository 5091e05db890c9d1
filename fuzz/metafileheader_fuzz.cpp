// The metafile checks that stand between a file and libwmf / libemf2svg. Input: one byte choosing
// the format (even: EMF, odd: WMF), then the file. Whatever passes must be a whole walk of records
// inside the file, which the padded copy then holds unchanged.

#include "decoder/metafileheader.h"
#include "fuzzcheck.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool enhanced = data[0] % 2 == 0;
    const QByteArrayView file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const MetafileCheck check = enhanced ? CheckEnhancedMetafile(file) : CheckWindowsMetafile(file);
    if (!check.problem.isEmpty())
        return 0;
    FUZZ_CHECK(check.length > 0 && check.length <= file.size());
    FUZZ_CHECK(check.width >= 0 && check.height >= 0);
    FUZZ_CHECK(enhanced ? check.length % 4 == 0 : check.length % 2 == 0);
    const QByteArray copy = PaddedMetafileCopy(file, check.length);
    FUZZ_CHECK(copy.size() > check.length);
    FUZZ_CHECK(std::memcmp(copy.constData(), file.data(), size_t(check.length)) == 0);
    for (qsizetype i = check.length; i < copy.size(); ++i)
        FUZZ_CHECK(copy[i] == '\0');
    return 0;
}
