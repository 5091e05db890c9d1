// The WebP loader where it meets outside bytes: simple, extended and animated files, their
// profile and EXIF chunks. Input: a WebP file.

#include "decoder/loaderlist.h"
#include "loaderfuzz.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Left out when the header (or an animation's canvas) claims a large picture.
    int width = 0, height = 0;
    if (WebPGetInfo(data, size, &width, &height) && qint64(width) * height > FuzzedPicturePixels)
        return 0;
    const WebPData whole{data, size};
    if (WebPDemuxer *demuxer = WebPDemuxPartial(&whole, nullptr)) {
        // Each side below 2^32: their product fits an unsigned 64-bit number.
        const quint64 canvas = quint64(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH)) * WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT);
        WebPDemuxDelete(demuxer);
        if (canvas > quint64(FuzzedPicturePixels))
            return 0;
    }
    CheckLoader(*FormatLoaderNamed("webp"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
