#include "video/yuvframeconverter.h"

#include "compositing/rgbrows.h"

#include <QIODevice>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <stdexcept>

namespace {

// The encoder aligns the rows of the pictures it decodes to this many bytes, and the conversion
// library picks its vector code by the alignment it is given: ours must match for equal results.
constexpr int rowAlignment = 64;

int alignedRow(int bytes) { return (bytes + rowAlignment - 1) / rowAlignment * rowAlignment; }

struct FreeAv {
    void operator()(uint8_t *memory) const { av_free(memory); }
};
using AvBuffer = std::unique_ptr<uint8_t, FreeAv>;

// Zeroed, as the encoder's frame buffers are: at an odd width the conversion reads one pixel past
// the end of a row, from the padding, which rows never overwrite.
AvBuffer allocate(size_t bytes)
{
    AvBuffer buffer(static_cast<uint8_t *>(av_mallocz(bytes)));
    if (!buffer)
        throw std::runtime_error("not enough memory to convert the frames for the encoder");
    return buffer;
}

struct FreeScaler {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

} // namespace

struct YuvFrameConverter::Planes {
    QSize size;
    int chromaWidth = 0;
    int chromaHeight = 0;
    int rgbStride = 0;
    int lumaStride = 0;
    int chromaStride = 0;
    AvBuffer rgb;
    AvBuffer packed;   // what goes to the encoder: the planes without row padding
    qint64 packedBytes = 0;
    // The converted planes: in packed itself when their rows need no padding to be aligned.
    AvBuffer luma;
    AvBuffer blue;
    AvBuffer red;
    bool convertedInPlace = false;
    std::unique_ptr<SwsContext, FreeScaler> scaler;
};

YuvFrameConverter::YuvFrameConverter(QSize size)
    : m_planes(std::make_unique<Planes>())
{
    Planes &p = *m_planes;
    p.size = size;
    p.chromaWidth = (size.width() + 1) / 2;
    p.chromaHeight = (size.height() + 1) / 2;
    p.rgbStride = alignedRow(3 * size.width());
    p.lumaStride = alignedRow(size.width());
    p.chromaStride = alignedRow(p.chromaWidth);
    p.rgb = allocate(size_t(p.rgbStride) * size_t(size.height()));
    p.packedBytes = qint64(size.width()) * size.height() + 2 * qint64(p.chromaWidth) * p.chromaHeight;
    p.packed = allocate(size_t(p.packedBytes));
    // Then every plane, and every row of it, starts aligned in the packed frame too.
    p.convertedInPlace = p.lumaStride == size.width() && p.chromaStride == p.chromaWidth;
    if (!p.convertedInPlace) {
        p.luma = allocate(size_t(p.lumaStride) * size_t(size.height()));
        p.blue = allocate(size_t(p.chromaStride) * size_t(p.chromaHeight));
        p.red = allocate(size_t(p.chromaStride) * size_t(p.chromaHeight));
    }

    // The settings the encoder's filter graph gives its scaler for a format change: same size,
    // bicubic (the graph's default flags), default colour matrix and ranges, one thread.
    p.scaler.reset(sws_alloc_context());
    SwsContext *scaler = p.scaler.get();
    if (!scaler || av_opt_set_int(scaler, "srcw", size.width(), 0) < 0 || av_opt_set_int(scaler, "srch", size.height(), 0) < 0
        || av_opt_set_int(scaler, "src_format", AV_PIX_FMT_RGB24, 0) < 0 || av_opt_set_int(scaler, "dstw", size.width(), 0) < 0
        || av_opt_set_int(scaler, "dsth", size.height(), 0) < 0 || av_opt_set_int(scaler, "dst_format", AV_PIX_FMT_YUV420P, 0) < 0
        || av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0) < 0
        || sws_init_context(scaler, nullptr, nullptr) < 0)
        throw std::runtime_error("the frames cannot be converted for the encoder");
}

YuvFrameConverter::~YuvFrameConverter() = default;

void YuvFrameConverter::writeFrame(const QImage &frame, QIODevice &device)
{
    Planes &p = *m_planes;
    Q_ASSERT(frame.size() == p.size);
    const int width = p.size.width();
    const int height = p.size.height();
    const RgbRowReader reader(frame);
    for (int y = 0; y < height; ++y)
        reader.copyRow(y, p.rgb.get() + size_t(y) * size_t(p.rgbStride));

    uint8_t *const lumaPlane = p.convertedInPlace ? p.packed.get() : p.luma.get();
    uint8_t *const bluePlane = p.convertedInPlace ? lumaPlane + size_t(width) * size_t(height) : p.blue.get();
    uint8_t *const redPlane = p.convertedInPlace ? bluePlane + size_t(p.chromaWidth) * size_t(p.chromaHeight) : p.red.get();
    const uint8_t *const source[4] = {p.rgb.get(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {p.rgbStride, 0, 0, 0};
    uint8_t *const target[4] = {lumaPlane, bluePlane, redPlane, nullptr};
    const int targetStride[4] = {p.lumaStride, p.chromaStride, p.chromaStride, 0};
    sws_scale(p.scaler.get(), source, sourceStride, 0, height, target, targetStride);

    if (!p.convertedInPlace) {
        uint8_t *to = p.packed.get();
        const auto pack = [&to](const uint8_t *plane, int stride, int rowBytes, int rows) {
            for (int y = 0; y < rows; ++y, to += rowBytes)
                std::memcpy(to, plane + size_t(y) * size_t(stride), size_t(rowBytes));
        };
        pack(lumaPlane, p.lumaStride, width, height);
        pack(bluePlane, p.chromaStride, p.chromaWidth, p.chromaHeight);
        pack(redPlane, p.chromaStride, p.chromaWidth, p.chromaHeight);
    }
    if (device.write(reinterpret_cast<const char *>(p.packed.get()), p.packedBytes) != p.packedBytes)
        throw std::runtime_error(device.errorString().toStdString());
}

QString YuvFrameConverter::encoderInputOptions(QSize size)
{
    return QStringLiteral("-f rawvideo -pix_fmt yuv420p -s %1x%2").arg(size.width()).arg(size.height());
}
