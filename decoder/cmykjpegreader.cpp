/*
 * Recognises CMYK and YCCK JPEGs and decodes them with libjpeg into raw ink values, which a
 * transform built from the given CMYK profile turns into opaque sRGB pixels. Decompressor ties a
 * libjpeg decompressor to the file's bytes and passes each libjpeg call through JpegErrorJump, so
 * a decoding error comes back as false, which ReadCmykJpeg turns into an exception by calling
 * fail(). Reading keeps libjpeg's order: the header, then the start of decompression, then one
 * scanline per row.
 */
#include "decoder/cmykjpegreader.h"

#include "compositing/colourconversion.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/jpegerrorjump.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <lcms2.h>

namespace {

void ignoreMessage(j_common_ptr, int) {}

struct Decompressor {
    JpegErrorJump errors{};
    jpeg_decompress_struct info{};

    explicit Decompressor(const QByteArray &file)
    {
        errors.install(info, ignoreMessage);
        jpeg_create_decompress(&info);
        // libjpeg reads straight from file's bytes, so file must outlive this object.
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(file.constData()), static_cast<unsigned long>(file.size()));
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }

    template <typename Step>
    bool run(Step step)
    {
        return errors.run(step);
    }

    [[noreturn]] void fail() const { errors.fail(); }
};

} // namespace

bool IsCmykJpeg(const QByteArray &file)
{
    // A file not opening with JPEG's start bytes is refused before any decoder is made.
    if (!file.startsWith("\xff\xd8"))
        return false;
    Decompressor d(file);
    jpeg_decompress_struct *info = &d.info;
    return d.run([info] { jpeg_read_header(info, TRUE); }) && d.info.num_components == 4
           && (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK);
}

QImage ReadCmykJpeg(const QByteArray &file, const QByteArray &cmykProfile)
{
    Decompressor d(file);
    jpeg_decompress_struct *info = &d.info;
    if (!d.run([info] { jpeg_read_header(info, TRUE); }))
        d.fail();
    // The declared size is checked before decompression starts and before the picture is
    // allocated.
    const QString problem = PictureSizeProblem(d.info.image_width, d.info.image_height);
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    // Asking for CMYK output makes libjpeg turn YCCK data into CMYK as well.
    d.info.out_color_space = JCS_CMYK;
    if (!d.run([info] { jpeg_start_decompress(info); }))
        d.fail();
    // Adobe's programs write the inks inverted (0 for full ink) and say so in their APP14 marker.
    const RowColourTransform transform(cmykProfile, d.info.saw_Adobe_marker ? TYPE_CMYK_8_REV : TYPE_CMYK_8, {}, TYPE_BGRA_8);
    QImage picture(int(d.info.output_width), int(d.info.output_height), QImage::Format_RGB32);
    if (picture.isNull())
        throw std::runtime_error("there is not enough memory for it");
    std::vector<unsigned char> inks(4 * size_t(d.info.output_width));
    for (int y = 0; y < picture.height(); ++y) {
        JSAMPROW row = inks.data();
        if (!d.run([info, &row] { jpeg_read_scanlines(info, &row, 1); }))
            d.fail();
        auto *pixels = reinterpret_cast<QRgb *>(picture.scanLine(y));
        transform.convert(inks.data(), pixels, picture.width());
        for (int x = 0; x < picture.width(); ++x)
            pixels[x] |= 0xff000000u;
    }
    return picture;
}
