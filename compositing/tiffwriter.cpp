#include "compositing/tiffwriter.h"

#include "compositing/rgbswap.h"

#include <QIODevice>

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// libtiff's client functions over a QIODevice: it writes the rows in order, then goes back once
// for the header's pointer to the directory.
QIODevice &deviceOf(thandle_t handle) { return *static_cast<QIODevice *>(handle); }

tsize_t readFrom(thandle_t handle, tdata_t data, tsize_t size)
{
    return tsize_t(deviceOf(handle).read(static_cast<char *>(data), size));
}

tsize_t writeTo(thandle_t handle, tdata_t data, tsize_t size)
{
    return tsize_t(deviceOf(handle).write(static_cast<const char *>(data), size));
}

toff_t seekIn(thandle_t handle, toff_t offset, int whence)
{
    QIODevice &device = deviceOf(handle);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += device.pos();
    else if (whence == SEEK_END)
        to += device.size();
    return device.seek(to) ? toff_t(device.pos()) : toff_t(-1);
}

int closeNothing(thandle_t) { return 0; }

toff_t sizeOf(thandle_t handle) { return toff_t(deviceOf(handle).size()); }

int mapNothing(thandle_t, tdata_t *, toff_t *) { return 0; }

void unmapNothing(thandle_t, tdata_t, toff_t) {}

struct CloseTiff {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

// Strips of about 4 MB, as Qt's writer makes them.
uint32_t rowsPerStrip(int width)
{
    const qint64 rowBytes = qint64(width) * 3;
    return uint32_t(qMax<qint64>(1, (4 * 1024 * 1024) / rowBytes));
}

std::string failure(const QIODevice &device)
{
    const QString reason = device.errorString();
    return reason.isEmpty() || reason == QLatin1String("Unknown error") ? "the TIFF encoder failed" : reason.toStdString();
}

} // namespace

void writeTiff24(const QImage &image, QIODevice &device, const QByteArray &iccProfile)
{
    Q_ASSERT((image.format() == QImage::Format_BGR888 || image.format() == QImage::Format_RGB888) && !image.isNull());
    const std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpen("picture", "wl", &device, readFrom, writeTo, seekIn, closeNothing,
                                                               sizeOf, mapNothing, unmapNothing));
    if (!tiff)
        throw std::runtime_error("the TIFF file could not be started");
    TIFF *t = tiff.get();
    const auto set = [](bool done) {
        if (!done)
            throw std::runtime_error("the TIFF encoder refused a setting");
    };
    set(TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width())));
    set(TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height())));
    set(TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    set(TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE));
    set(TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB));
    set(TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3)));
    set(TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8)));
    set(TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
    set(TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip(image.width())));
    const int dotsPerMeterX = image.dotsPerMeterX();
    const int dotsPerMeterY = image.dotsPerMeterY();
    if (dotsPerMeterX % 100 == 0 && dotsPerMeterY % 100 == 0) {
        set(TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER));
        set(TIFFSetField(t, TIFFTAG_XRESOLUTION, dotsPerMeterX / 100.0));
        set(TIFFSetField(t, TIFFTAG_YRESOLUTION, dotsPerMeterY / 100.0));
    } else {
        set(TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
        set(TIFFSetField(t, TIFFTAG_XRESOLUTION, double(qRound(dotsPerMeterX * 0.0254))));
        set(TIFFSetField(t, TIFFTAG_YRESOLUTION, double(qRound(dotsPerMeterY * 0.0254))));
    }
    if (!iccProfile.isEmpty())
        set(TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(iccProfile.size()), iccProfile.constData()));

    const bool swap = image.format() == QImage::Format_BGR888;
    std::vector<uchar> row(size_t(image.width()) * 3);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        if (swap)
            copySwappingRedAndBlue(line, row.data(), image.width());
        else
            std::copy(line, line + row.size(), row.data());
        if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) != 1)
            throw std::runtime_error(failure(device));
    }
    if (!TIFFWriteDirectory(t))
        throw std::runtime_error(failure(device));
}
