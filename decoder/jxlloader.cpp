// JPEG XL pictures through libjxl (bare codestreams and the boxed container), decoded on all
// cores: the first frame, upright by the codestream's orientation, with alpha and the colour
// profile of its pixels.

#include "decoder/formatloader.h"

#include "base/translate.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/devicebytes.h"
#include "decoder/formatsignatures.h"
#include "decoder/pictureoutput.h"
#include "decoder/processorcount.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <memory>
#include <stdexcept>

namespace {

class JxlLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return IsJxlHead(head); }
    DecodedPicture load(QIODevice &file) const override;
};

[[noreturn]] void cannotRead(const char *reason)
{
    throw std::runtime_error(
        Translate(QStringLiteral("the JPEG XL decoder cannot read it (%1)")).arg(QString::fromUtf8(reason)).toStdString());
}

struct DecoderDestroy {
    void operator()(JxlDecoder *decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy {
    void operator()(void *runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

} // namespace

DecodedPicture JxlLoader::load(QIODevice &file) const
{
    const QByteArray bytes = DeviceBytes(file, MaxCompressedPictureBytes);
    const std::unique_ptr<JxlDecoder, DecoderDestroy> decoder(JxlDecoderCreate(nullptr));
    const std::unique_ptr<void, RunnerDestroy> runner(
        JxlThreadParallelRunnerCreate(nullptr, size_t(ProcessorCount())));
    if (!decoder || !runner)
        cannotRead("out of memory");
    JxlDecoder *d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS
        || JxlDecoderSetParallelRunner(d, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(d, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())) != JXL_DEC_SUCCESS)
        cannotRead("it cannot start");
    JxlDecoderCloseInput(d);

    // Four channels whatever the picture has: grey comes as equal red, green and blue (its grey
    // profile still names it), no alpha as opaque.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    DecodedPicture picture;
    bool alpha = false;
    for (;;) {
        // libjxl prints where it failed in a damaged file ("./lib/jxl/decode.cc:2143: missing
        // input"), into the helper's sink; the reason a person needs is in the error thrown here.
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        switch (status) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS)
                cannotRead("the header is damaged");
            const QString problem = PictureSizeProblem(info.xsize, info.ysize);
            if (!problem.isEmpty())
                throw std::runtime_error(problem.toStdString());
            alpha = info.alpha_bits > 0;
            // The decoder turns the picture upright: orientations 5 to 8 swap its sides.
            const bool swapped = info.orientation >= JXL_ORIENT_TRANSPOSE;
            // Decoded straight into the memory the picture leaves the helper in, in libjxl's order.
            picture.image = NewPicture(QSize(int(swapped ? info.ysize : info.xsize), int(swapped ? info.xsize : info.ysize)),
                                   !alpha                     ? QImage::Format_RGBX8888
                                   : info.alpha_premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                              : QImage::Format_RGBA8888);
            if (picture.image.isNull())
                throw std::runtime_error(Translate(QStringLiteral("there is not enough memory for it")).toStdString());
            break;
        }
        case JXL_DEC_COLOR_ENCODING: {
            size_t size = 0;
            if (JxlDecoderGetICCProfileSize(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) == JXL_DEC_SUCCESS && size > 0) {
                QByteArray icc(qsizetype(size), Qt::Uninitialized);
                if (JxlDecoderGetColorAsICCProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                                   reinterpret_cast<uint8_t *>(icc.data()), size) == JXL_DEC_SUCCESS)
                    picture.iccProfile = icc;
            }
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t size = 0;
            if (JxlDecoderImageOutBufferSize(d, &format, &size) != JXL_DEC_SUCCESS || picture.image.isNull()
                || size != size_t(picture.image.sizeInBytes())
                || JxlDecoderSetImageOutBuffer(d, &format, picture.image.bits(), size) != JXL_DEC_SUCCESS)
                cannotRead("the picture does not match its header");
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is all an animation gives.
            return picture;
        case JXL_DEC_NEED_MORE_INPUT: cannotRead("the file is incomplete");
        case JXL_DEC_SUCCESS: cannotRead("it holds no picture");
        default: cannotRead("the file is damaged");
        }
    }
}

const FormatLoader &JxlFormatLoader()
{
    static const JxlLoader loader;
    return loader;
}
