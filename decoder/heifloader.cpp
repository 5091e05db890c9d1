// HEIF pictures (HEIC from phones, AVIF from the web) through libheif with its HEVC (libde265)
// and AV1 (dav1d, libaom) decoders: the primary picture, turned and mirrored as the file's irot
// and imir say, with alpha, and its colour profile or nclx colours.

#include "decoder/formatloader.h"

#include "base/translate.h"
#include "compositing/colourprofile.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/devicebytes.h"
#include "decoder/formatsignatures.h"
#include "decoder/pictureoutput.h"


#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Recognises files through IsHeifHead and decodes their primary picture. load is defined below,
// after the helpers it uses.
class HeifLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return IsHeifHead(head); }
    DecodedPicture load(QIODevice &file) const override;
    // libheif finds its decoders (and any plugins) when it is first initialised.
    void prepare() const override { heif_init(nullptr); }
};

// Every libheif failure ends here as a translated std::runtime_error. simplified() collapses the
// whitespace in the reason, including a trailing line break.
[[noreturn]] void cannotRead(const char *reason)
{
    throw std::runtime_error(
        // libheif's reasons may end in a line break.
        Translate(QStringLiteral("the HEIF decoder cannot read it (%1)")).arg(QString::fromUtf8(reason).simplified()).toStdString());
}

// Passes on any libheif result other than heif_error_Ok, with libheif's own message as the reason.
void check(const heif_error &error)
{
    if (error.code != heif_error_Ok)
        cannotRead(error.message);
}

// These deleters let std::unique_ptr hand each libheif object to its matching free or release
// call, whether load succeeds or an exception leaves it.
struct ContextFree {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image *image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx *nclx) const { heif_nclx_color_profile_free(nclx); }
};

// A stored ICC profile is returned as its raw bytes. Otherwise the nclx primaries and transfer
// characteristics become a profile through ProfileFromCodePoints. A failed read or a missing nclx
// gives an empty array, which means sRGB.
QByteArray colourProfile(const heif_image_handle *handle)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), Qt::Uninitialized);
        // A zero-size profile leaves icc empty, so it is never read and counts as none.
        if (!icc.isEmpty() && heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return icc;
        return {};
    }
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {};
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> owned(nclx);
    return ProfileFromCodePoints(nclx->color_primaries, nclx->transfer_characteristics);
}

} // namespace

DecodedPicture HeifLoader::load(QIODevice &file) const
{
    // A function-local static runs heif_init once, on the first load, whatever its result.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    Q_UNUSED(initialised);
    const QByteArray bytes = DeviceBytes(file, MaxCompressedPictureBytes);
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        cannotRead("out of memory");
    // The side limit is clamped to int's range, the type libheif takes here.
    heif_context_set_maximum_image_size_limit(context.get(), int(qMin<qint64>(MaxPictureSide, 0x7fffffff)));
    // The context reads bytes in place, so bytes must outlive it. bytes is declared first and is
    // therefore destroyed last.
    check(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr));

    heif_image_handle *primary = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &primary));
    const std::unique_ptr<const heif_image_handle, HandleRelease> handle(primary);
    // The size comes from the handle, so an oversized picture is refused before libheif decodes
    // any pixel.
    const QString problem = PictureSizeProblem(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary));
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());

    const bool alpha = heif_image_handle_has_alpha_channel(primary);
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    // Deeper pictures come down to 8 bits a channel, as every picture the program blends.
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    // The output is interleaved: RGB for an opaque picture, RGBA with alpha. One plane then holds
    // every channel.
    check(heif_decode_image(primary, &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
    const std::unique_ptr<const heif_image, ImageRelease> image(decoded);

    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!pixels || width < 1 || height < 1)
        cannotRead("no picture data");
    // view only wraps libheif's plane and its stride. It owns nothing and is valid only while
    // image is.
    const QImage view(pixels, width, height, stride,
                      !alpha ? QImage::Format_RGB888
                             : heif_image_handle_is_premultiplied_alpha(primary) ? QImage::Format_RGBA8888_Premultiplied
                                                                                 : QImage::Format_RGBA8888);
    // Copied as it is (24 or 32 bits, in libheif's channel order) into the memory the picture leaves
    // the helper in: libheif keeps its own.
    DecodedPicture picture;
    picture.image = NewPicture(view.size(), view.format());
    if (picture.image.isNull())
        throw std::runtime_error(Translate(QStringLiteral("there is not enough memory for it")).toStdString());
    // Each row copies width times 3 or 4 bytes. libheif's stride and the new picture's may differ,
    // so the rows are copied one at a time.
    const size_t rowBytes = size_t(width) * size_t(view.depth() / 8);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.image.scanLine(y), view.constScanLine(y), rowBytes);
    picture.iccProfile = colourProfile(primary);
    return picture;
}

// One loader, built on the first call.
const FormatLoader &HeifFormatLoader()
{
    static const HeifLoader loader;
    return loader;
}
