// AVIF pictures through libavif (dav1d or libaom for AV1, libyuv for the colours), as avifdec reads
// them: the primary picture or an animation's first frame, turned and mirrored as its irot and imir
// say, with alpha, and its colour profile or nclx colours. Other HEIF pictures go to HeifLoader.

#include "decoder/formatloader.h"

#include "base/translate.h"
#include "compositing/colourprofile.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/devicebytes.h"
#include "decoder/formatsignatures.h"
#include "decoder/pictureoutput.h"
#include "decoder/processorcount.h"

#include <QTransform>

#include <avif/avif.h>

#include <memory>
#include <stdexcept>

namespace {

class AvifLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return IsAvifHead(head); }
    DecodedPicture load(QIODevice &file) const override;
};

[[noreturn]] void cannotRead(const char *reason)
{
    throw std::runtime_error(
        Translate(QStringLiteral("the AVIF decoder cannot read it (%1)")).arg(QString::fromUtf8(reason).simplified()).toStdString());
}

void check(avifResult result)
{
    if (result != AVIF_RESULT_OK)
        cannotRead(avifResultToString(result));
}

struct DecoderDestroy {
    void operator()(avifDecoder *decoder) const { avifDecoderDestroy(decoder); }
};

} // namespace

DecodedPicture AvifLoader::load(QIODevice &file) const
{
    const QByteArray bytes = DeviceBytes(file, MaxCompressedPictureBytes);
    const std::unique_ptr<avifDecoder, DecoderDestroy> decoder(avifDecoderCreate());
    if (!decoder)
        cannotRead("out of memory");
    decoder->maxThreads = ProcessorCount();
    // The size policy's bounds, which libavif checks itself as it reads the header.
    decoder->imageSizeLimit = quint32(qMin<qint64>(MaxPicturePixels, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    decoder->imageDimensionLimit = quint32(qMin<qint64>(MaxPictureSide, 0xffffffff));
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    check(avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
    const avifResult parsed = avifDecoderParse(decoder.get());
    // A header beyond the bounds is said in the policy's own words.
    if (parsed == AVIF_RESULT_BMFF_PARSE_FAILED || parsed == AVIF_RESULT_OK) {
        const avifImage *header = decoder->image;
        if (header && header->width > 0 && header->height > 0) {
            const QString problem = PictureSizeProblem(header->width, header->height);
            if (!problem.isEmpty())
                throw std::runtime_error(problem.toStdString());
        }
    }
    check(parsed);
    const QString problem = PictureSizeProblem(decoder->image->width, decoder->image->height);
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    // The primary picture, or the first frame of an animation.
    check(avifDecoderNextImage(decoder.get()));
    const avifImage *image = decoder->image;

    const bool alpha = image->alphaPlane != nullptr;
    DecodedPicture picture;
    // Decoded straight into the memory the picture leaves the helper in.
    picture.image = NewPicture(QSize(int(image->width), int(image->height)),
                               !alpha                     ? QImage::Format_RGB32
                               : image->alphaPremultiplied ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_ARGB32);
    if (picture.image.isNull())
        throw std::runtime_error(Translate(QStringLiteral("there is not enough memory for it")).toStdString());
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    // Qt's 32-bit pixels: blue, green, red, alpha in memory.
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.depth = 8;
    rgb.alphaPremultiplied = image->alphaPremultiplied;
    rgb.ignoreAlpha = !alpha;
    rgb.pixels = picture.image.bits();
    rgb.rowBytes = quint32(picture.image.bytesPerLine());
    check(avifImageYUVToRGB(image, &rgb));
    if (!alpha) {
        for (int y = 0; y < picture.image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(picture.image.scanLine(y));
            for (int x = 0; x < picture.image.width(); ++x)
                row[x] |= 0xff000000u;
        }
    }

    // HEIF's order: the turn (irot, anticlockwise), then the mirror (imir).
    if (image->transformFlags & AVIF_TRANSFORM_IROT && image->irot.angle % 4 != 0)
        picture.image = picture.image.transformed(QTransform().rotate(-90.0 * (image->irot.angle % 4)));
    if (image->transformFlags & AVIF_TRANSFORM_IMIR)
        picture.image = picture.image.mirrored(image->imir.mode == 1, image->imir.mode == 0);

    if (image->icc.size > 0)
        picture.iccProfile = QByteArray(reinterpret_cast<const char *>(image->icc.data), qsizetype(image->icc.size));
    else
        picture.iccProfile = ProfileFromCodePoints(image->colorPrimaries, image->transferCharacteristics);
    return picture;
}

const FormatLoader &AvifFormatLoader()
{
    static const AvifLoader loader;
    return loader;
}
