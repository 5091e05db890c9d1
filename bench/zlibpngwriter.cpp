/*
 * Writes an 8-bit RGB QImage as a PNG through libpng to a QIODevice, with a chosen zlib level and
 * row filter. writePngRgb8 creates libpng's write and info structs and sends its output to the
 * device through onWrite. It then runs writeRows, whose setjmp catches any libpng error: onError
 * keeps a message and longjmps back there, so writeRows returns false. The structs are destroyed
 * before any error is thrown as a runtime_error, which carries the kept message or a generic one.
 */
#include "zlibpngwriter.h"

#include <QIODevice>

#include <png.h>

#include <stdexcept>
#include <string>

namespace {

// libpng reports through callbacks that must not return; the writer keeps the message and
// longjmps back to the setjmp in writePngRgb8.
struct WriteState {
    QIODevice *device;
    std::string error;
};

void onError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<WriteState *>(png_get_error_ptr(png));
    // Only the first message is kept. On a failed write, onWrite stores the device's errorString
    // and then calls png_error, which lands here with "write failed"; that message must not
    // replace the device's reason.
    if (state->error.empty())
        state->error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (state->device->write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length)) {
        state->error = state->device->errorString().toStdString();
        png_error(png, "write failed");
    }
}

void onFlush(png_structp) {}

// Everything between setjmp and the end of the rows lives here, free of C++ objects with
// destructors, so that a longjmp out of libpng skips nothing.
int filterFlags(PngRowFilter filter)
{
    switch (filter) {
    case PngRowFilter::None:
        return PNG_FILTER_NONE;
    case PngRowFilter::Sub:
        return PNG_FILTER_SUB;
    case PngRowFilter::Up:
        return PNG_FILTER_UP;
    case PngRowFilter::Adaptive:
        break;
    }
    // Adaptive lets libpng try every filter and pick one for each row.
    return PNG_ALL_FILTERS;
}

bool writeRows(png_structp png, png_infop info, const QImage &image, int zlibLevel, int filters)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_compression_level(png, zlibLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows go straight from the scan lines. Format_RGB888 stores R, G, B bytes in the order PNG's
    // RGB colour type expects, so no conversion is needed.
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

void writePngRgb8(const QImage &image, QIODevice &device, int zlibLevel, PngRowFilter filter)
{
    Q_ASSERT(image.format() == QImage::Format_RGB888 && !image.isNull());
    WriteState state{&device, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png)
        throw std::runtime_error("not enough memory for the PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("not enough memory for the PNG encoder");
    }
    png_set_write_fn(png, &state, onWrite, onFlush);
    const bool written = writeRows(png, info, image, zlibLevel, filterFlags(filter));
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw std::runtime_error(state.error.empty() ? std::string("the PNG encoder failed") : state.error);
}
