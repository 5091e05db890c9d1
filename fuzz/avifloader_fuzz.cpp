// The AVIF loader where it meets outside bytes: the boxes, the primary picture or an animation's
// first frame, its AV1 data, alpha, irot and imir, and its profile or nclx colours.
// Input: an AVIF file.

#include "decoder/loaderlist.h"
#include "loaderfuzz.h"

#include <avif/avif.h>

#include <cstdint>
#include <memory>

namespace {

// The size the header states, or 0 when it cannot be read.
qint64 declaredPixels(const std::uint8_t *data, std::size_t size)
{
    const std::unique_ptr<avifDecoder, void (*)(avifDecoder *)> decoder(avifDecoderCreate(), avifDecoderDestroy);
    if (!decoder || avifDecoderSetIOMemory(decoder.get(), data, size) != AVIF_RESULT_OK
        || avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return 0;
    return qint64(decoder->image->width) * decoder->image->height;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (declaredPixels(data, size) > FuzzedPicturePixels)
        return 0;
    CheckLoader(NewerFormatLoader("avif"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
