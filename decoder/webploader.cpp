// WebP pictures through libwebp, lossy or lossless, with alpha; the first frame of an animation;
// turned upright by an EXIF orientation, with the profile of the ICCP chunk.

#include "decoder/formatloader.h"

#include "base/translate.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/exiforientation.h"
#include "decoder/pictureoutput.h"
#include "decoder/devicebytes.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Holds no state; its one instance is the function-local static in WebpFormatLoader, so every
// caller shares it.
class WebpLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override;
    DecodedPicture load(QIODevice &file) const override;
};

// The libwebp failures in this file leave through this throw, which wraps the reason in a
// translated sentence so the exception's text is never empty.
[[noreturn]] void cannotRead(const QString &reason)
{
    throw std::runtime_error(Translate(QStringLiteral("the WebP decoder cannot read it (%1)")).arg(reason).toStdString());
}

// Only three status codes get their own reason; any other code reads as damage, including
// VP8_STATUS_BITSTREAM_ERROR, which this file passes for calls that return no status.
QString statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return QStringLiteral("out of memory");
    case VP8_STATUS_NOT_ENOUGH_DATA: return QStringLiteral("the file is incomplete");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return QStringLiteral("a feature it does not support");
    default: return QStringLiteral("the file is damaged");
    }
}

// An empty text from PictureSizeProblem means the size is accepted. The qint64 parameters keep an
// unsigned canvas side above INT_MAX at its value.
void refuseBeyondSizeBound(qint64 width, qint64 height)
{
    const QString problem = PictureSizeProblem(width, height);
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
}

// A null image from NewPicture is turned into an exception, so callers never receive a null
// picture.
QImage allocate(int width, int height, QImage::Format format)
{
    QImage image = NewPicture(QSize(width, height), format);
    if (image.isNull())
        throw std::runtime_error(Translate(QStringLiteral("there is not enough memory for it")).toStdString());
    return image;
}

// These deleters let unique_ptr free the libwebp objects on every exit, including the throws of
// cannotRead.
struct DemuxDelete {
    void operator()(WebPDemuxer *demuxer) const { WebPDemuxDelete(demuxer); }
};
struct AnimationDelete {
    void operator()(WebPAnimDecoder *decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Index 1 is the first chunk with this tag. Its bytes are copied out of the demuxer's memory
// before the iterator is released, and an absent chunk gives an empty array.
QByteArray chunk(WebPDemuxer *demuxer, const char *fourcc)
{
    WebPChunkIterator iterator;
    if (!WebPDemuxGetChunk(demuxer, fourcc, 1, &iterator))
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(iterator.chunk.bytes), qsizetype(iterator.chunk.size));
    WebPDemuxReleaseChunkIterator(&iterator);
    return bytes;
}

// The whole canvas after the first frame, as the animation shows it.
QImage firstFrame(const WebPData &data)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        cannotRead(statusText(VP8_STATUS_OUT_OF_MEMORY));
    // These are unpremultiplied BGRA bytes in the same order as the still path below, so canvas
    // rows copy into Format_ARGB32 unchanged.
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, AnimationDelete> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        cannotRead(statusText(VP8_STATUS_BITSTREAM_ERROR));
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
        cannotRead(statusText(VP8_STATUS_BITSTREAM_ERROR));
    // The whole canvas is allocated, not the first frame's own rectangle, so the canvas size is
    // the one held to the bound.
    refuseBeyondSizeBound(info.canvas_width, info.canvas_height);
    uint8_t *canvas = nullptr;
    int timestamp = 0;
    // Only the first frame is taken. The canvas buffer belongs to the decoder, which is deleted on
    // return, hence the copy below.
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
        cannotRead(statusText(VP8_STATUS_BITSTREAM_ERROR));
    QImage frame = allocate(int(info.canvas_width), int(info.canvas_height), QImage::Format_ARGB32);
    // The offset is computed in size_t so that y times width times 4 cannot overflow int, and each
    // row is copied separately because a QImage row may be longer than the packed width*4.
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(frame.scanLine(y), canvas + size_t(y) * info.canvas_width * 4, size_t(info.canvas_width) * 4);
    return frame;
}

} // namespace

bool WebpLoader::recognises(QByteArrayView head) const
{
    // The first 12 bytes are "RIFF", four length bytes, then the form type "WEBP" at offsets 8 to
    // 11.
    return head.size() >= 16 && head.startsWith("RIFF") && head.sliced(8, 4) == "WEBP";
}

DecodedPicture WebpLoader::load(QIODevice &file) const
{
    // The whole file is read into memory, up to MaxCompressedPictureBytes, and bytes must outlive
    // every pointer taken into it below.
    const QByteArray bytes = DeviceBytes(file, MaxCompressedPictureBytes);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    WebPBitstreamFeatures features;
    // Only the headers are read here, so the size bound is applied before any pixel buffer exists.
    const VP8StatusCode status = WebPGetFeatures(data, size_t(bytes.size()), &features);
    if (status != VP8_STATUS_OK)
        cannotRead(statusText(status));
    refuseBeyondSizeBound(features.width, features.height);

    DecodedPicture picture;
    const WebPData whole{data, size_t(bytes.size())};
    if (features.has_animation) {
        picture.image = firstFrame(whole);
    } else {
        // Straight into Qt's 32-bit layout: blue, green, red, alpha in memory (opaque without alpha).
        picture.image = allocate(features.width, features.height, features.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // Passing the image's own stride lets libwebp fill padded rows; a buffer that is too small
        // and a damaged bitstream are both reported as damage.
        if (!WebPDecodeBGRAInto(data, size_t(bytes.size()), picture.image.bits(), size_t(picture.image.sizeInBytes()),
                                int(picture.image.bytesPerLine())))
            cannotRead(statusText(VP8_STATUS_BITSTREAM_ERROR));
    }

    // A simple file has no chunks beside its picture; only the extended one carries a profile or EXIF.
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demuxer(WebPDemux(&whole));
    // If demuxing fails, the picture is kept without a profile or orientation.
    if (demuxer) {
        const uint32_t flags = WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
        if (flags & ICCP_FLAG)
            picture.iccProfile = chunk(demuxer.get(), "ICCP");
        if (flags & EXIF_FLAG) {
            const QByteArray exif = chunk(demuxer.get(), "EXIF");
            // Both the still picture and an animation's copied canvas are turned here.
            picture.image = Upright(std::move(picture.image), ExifOrientation(exif));
        }
    }
    return picture;
}

const FormatLoader &WebpFormatLoader()
{
    static const WebpLoader loader;
    return loader;
}
