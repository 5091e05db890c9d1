/*
 * Encodes a 24-bit QImage with libwebp into memory, then writes it to the device in one piece. The
 * quality chooses lossy or lossless settings, the pixels are imported straight from the QImage
 * rows, and a WebPMemoryWriter collects the encoder's output. With a colour profile, the mux
 * library rewraps the bitstream with an ICCP chunk before writing. Each libwebp object is released
 * by a guard on every path, and each failure becomes std::runtime_error with a readable reason.
 */
#include "compositing/webpwriter.h"

#include <QIODevice>

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <stdexcept>

namespace {

const char *encoderReason(WebPEncodingError error)
{
    // Codes not listed here fall back to the generic message.
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "not enough memory for the WebP encoder";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "a WebP picture is at most 16383 pixels wide and tall";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "the picture is too large for a lossy WebP file";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the picture is too large for a WebP file";
    default: return "the WebP encoder failed";
    }
}

struct PictureFree {
    void operator()(WebPPicture *picture) const { WebPPictureFree(picture); }
};
struct WriterClear {
    void operator()(WebPMemoryWriter *writer) const { WebPMemoryWriterClear(writer); }
};
struct MuxDelete {
    void operator()(WebPMux *mux) const { WebPMuxDelete(mux); }
};

void writeAll(QIODevice &device, const uint8_t *data, size_t size)
{
    if (device.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        throw std::runtime_error(device.errorString().toStdString());
}

} // namespace

void writeWebp(const QImage &image, QIODevice &device, int quality, const QByteArray &icc)
{
    Q_ASSERT((image.format() == QImage::Format_BGR888 || image.format() == QImage::Format_RGB888) && !image.isNull());
    WebPConfig config;
    if (!WebPConfigInit(&config))
        throw std::runtime_error("the WebP encoder failed");
    // Any quality from WebpLosslessQuality upward selects lossless.
    const bool lossless = quality >= WebpLosslessQuality;
    if (lossless) {
        // cwebp -lossless's own settings: the usual size for the time.
        config.lossless = 1;
        // In lossless mode quality trades encoding time against size, not fidelity.
        config.quality = 75;
        config.exact = 1;
    } else {
        // Out-of-range values are clamped, so 0 or a negative quality encodes at 1.
        config.quality = float(qBound(1, quality, 99));
    }
    // Large pictures go faster on more cores with the same result.
    config.thread_level = 1;

    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        throw std::runtime_error("the WebP encoder failed");
    const std::unique_ptr<WebPPicture, PictureFree> pictureGuard(&picture);
    // Lossless encodes ARGB pixels and lossy encodes YUV, and the import fills whichever this
    // selects.
    picture.use_argb = lossless;
    picture.width = image.width();
    picture.height = image.height();
    // Checked before import, so the reason names the size limit rather than a memory failure.
    if (picture.width > WEBP_MAX_DIMENSION || picture.height > WEBP_MAX_DIMENSION)
        throw std::runtime_error(encoderReason(VP8_ENC_ERROR_BAD_DIMENSION));
    // bytesPerLine is passed as the stride, so Qt's row padding is skipped.
    const int imported = image.format() == QImage::Format_BGR888
                             ? WebPPictureImportBGR(&picture, image.constBits(), int(image.bytesPerLine()))
                             : WebPPictureImportRGB(&picture, image.constBits(), int(image.bytesPerLine()));
    if (!imported)
        throw std::runtime_error(encoderReason(VP8_ENC_ERROR_OUT_OF_MEMORY));

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const std::unique_ptr<WebPMemoryWriter, WriterClear> writerGuard(&writer);
    // WebPMemoryWrite appends each piece of output to the writer named by custom_ptr.
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture))
        throw std::runtime_error(encoderReason(picture.error_code));

    if (icc.isEmpty()) {
        writeAll(device, writer.mem, writer.size);
        return;
    }
    // The profile goes into the extended container beside the picture's own chunk.
    const std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxNew());
    if (!mux)
        throw std::runtime_error(encoderReason(VP8_ENC_ERROR_OUT_OF_MEMORY));
    // Both WebPData values borrow memory that writerGuard and icc keep alive; copy_data 0 lets the
    // mux reference them rather than copy.
    const WebPData bitstream{writer.mem, writer.size};
    const WebPData profile{reinterpret_cast<const uint8_t *>(icc.constData()), size_t(icc.size())};
    WebPData assembled{nullptr, 0};
    if (WebPMuxSetImage(mux.get(), &bitstream, 0) != WEBP_MUX_OK || WebPMuxSetChunk(mux.get(), "ICCP", &profile, 0) != WEBP_MUX_OK
        || WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        throw std::runtime_error("the WebP encoder cannot add the colour profile");
    // Assembly allocates a new buffer, which WebPDataClear frees.
    const std::unique_ptr<WebPData, void (*)(WebPData *)> assembledGuard(&assembled, WebPDataClear);
    writeAll(device, assembled.bytes, assembled.size);
}
