// The JPEG XL loader where it meets outside bytes: codestreams and containers, their header,
// colour encoding and first frame. Input: a JPEG XL file.

#include "decoder/loaderlist.h"
#include "loaderfuzz.h"
#include "fuzz/quietstderr.h"

#include <jxl/decode.h>

#include <cstdint>
#include <memory>

namespace {

// The size the header states, or 0 when it cannot be read.
qint64 declaredPixels(const std::uint8_t *data, std::size_t size)
{
    const std::unique_ptr<JxlDecoder, void (*)(JxlDecoder *)> decoder(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    JxlBasicInfo info;
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(decoder.get(), data, size) != JXL_DEC_SUCCESS)
        return 0;
    JxlDecoderCloseInput(decoder.get());
    // libjxl's own lines about a damaged header stay off standard error, as they do in the helper.
    JxlDecoderStatus status = JXL_DEC_ERROR;
    RunWithStandardErrorFiltered([&] { status = JxlDecoderProcessInput(decoder.get()); }, [](QByteArrayView) { return false; });
    if (status != JXL_DEC_BASIC_INFO || JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
        return 0;
    return qint64(info.xsize) * info.ysize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (declaredPixels(data, size) > FuzzedPicturePixels)
        return 0;
    RunWithStandardErrorFiltered(
        [&] { CheckLoader(NewerFormatLoader("jxl"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))); },
        [](QByteArrayView line) { return !line.contains("lib/jxl/"); });
    return 0;
}
