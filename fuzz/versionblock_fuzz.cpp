// The version block read from an executable on disk: any bytes as a block.

#include "base/versioninfo.h"
#include "base/versionquery.h"
#include "fuzzcheck.h"

#include <cstdint>
#include <exception>

namespace {

bool within(QByteArrayView part, QByteArrayView block)
{
    return part.isEmpty()
           || (part.data() >= block.data() && part.data() + part.size() <= block.data() + block.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView block(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char16_t *path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904e4\\ProductName"}) {
        if (const std::optional<QByteArrayView> value = queryVersionValue(block, QStringView(path)))
            FUZZ_CHECK(within(*value, block));
        queryVersionText(block, QStringView(path));
    }
    TEXEVersionData versionData;
    try {
        ReadVersionInfoFromBlock(block, versionData);
    } catch (const std::exception &) {
        // A damaged block is reported, which is all that is asked of it.
    }
    return 0;
}
