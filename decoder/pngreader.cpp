#include "decoder/pngreader.h"

#include "base/translate.h"
#include "decoder/pictureoutput.h"
#include "compositing/picturesizepolicy.h"

#include <QByteArrayView>
#include <QIODevice>

#include <png.h>

#include <stdexcept>
#include <string>

namespace {

// libpng reports through callbacks that must not return; the reader keeps the message and
// longjmps back to the setjmp in readRows. Warnings are dropped: the picture still loads.
struct ReadState {
    QIODevice *device;
    std::string error;
    QString sizeProblem; // set when the header declares a size the policy refuses
};

void onError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<ReadState *>(png_get_error_ptr(png));
    if (state->error.empty())
        state->error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep data, png_size_t length)
{
    auto *state = static_cast<ReadState *>(png_get_io_ptr(png));
    if (state->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends before the picture does");
}

// Everything between setjmp and the end of the rows lives here, free of C++ objects with
// destructors, so that a longjmp out of libpng skips nothing. The picture is the caller's.
bool readRows(png_structp png, png_infop info, ReadState &state, QImage &picture)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    state.sizeProblem = PictureSizeProblem(width, height);
    if (!state.sizeProblem.isEmpty())
        return false;
    const int colourType = png_get_color_type(png, info);
    const bool transparent = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Palettes, small depths and the transparency chunk become 8-bit RGBA; 16 bits are scaled, not cut.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!transparent)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    picture = NewPicture(QSize(int(width), int(height)), transparent ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (picture.isNull()) {
        state.error = "not enough memory for the picture";
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < int(height); ++y)
            png_read_row(png, picture.scanLine(y), nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool HasPngSignature(const QByteArray &data)
{
    return data.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, 8) == 0;
}

QImage readPngPicture(QIODevice &device)
{
    // A PNG starts with its header chunk. libpng would pass over an ancillary chunk before it and
    // decode a picture whose size no quick look at the header could have checked.
    const QByteArray start = device.peek(16);
    if (start.size() < 16 || QByteArrayView(start).sliced(12, 4) != "IHDR")
        throw std::runtime_error(Translate(QStringLiteral("the PNG decoder cannot read it (%1)"))
                                     .arg(QStringLiteral("the file does not start with its header chunk"))
                                     .toStdString());
    ReadState state{&device, {}, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png)
        throw std::runtime_error("not enough memory for the PNG decoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error("not enough memory for the PNG decoder");
    }
    png_set_read_fn(png, &state, onRead);
    QImage picture;
    const bool read = readRows(png, info, state, picture);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read && !state.sizeProblem.isEmpty())
        throw std::runtime_error(state.sizeProblem.toStdString());
    if (!read)
        throw std::runtime_error(Translate(QStringLiteral("the PNG decoder cannot read it (%1)"))
                                     .arg(QString::fromStdString(state.error.empty() ? "no reason given" : state.error))
                                     .toStdString());
    return picture;
}
