// The HEIF loader where it meets outside bytes: HEIC and AVIF boxes, the primary picture's
// properties, its colour profile or nclx colours, and its HEVC or AV1 data. Input: a HEIF file.

#include "decoder/loaderlist.h"
#include "loaderfuzz.h"

#include <libheif/heif.h>

#include <cstdint>
#include <memory>

namespace {

// The primary picture's size as its properties state it, or 0 when they cannot be read.
qint64 declaredPixels(const std::uint8_t *data, std::size_t size)
{
    const std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
        return 0;
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
        return 0;
    const qint64 pixels = qint64(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
    heif_image_handle_release(handle);
    return pixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (declaredPixels(data, size) > FuzzedPicturePixels)
        return 0;
    CheckLoader(NewerFormatLoader("heif"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
