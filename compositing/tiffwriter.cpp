/*
 * Streams a 24-bit picture into an uncompressed TIFF through libtiff, with a QIODevice standing in
 * for the file. The constructor opens libtiff over the device and sets every tag. writeRow puts
 * each row into m_row in red, green, blue order and hands it to libtiff in order, and finish
 * writes the directory. Any refusal from libtiff or the device becomes std::runtime_error. The
 * handle is closed by the unique_ptr's deleter whether or not finish ran, and writeTiff24 drives
 * all three for a whole QImage.
 */
#include "compositing/tiffwriter.h"

#include "compositing/rgbswap.h"

#include <QIODevice>

#include <tiffio.h>

#include <algorithm>
#include <stdexcept>
#include <string>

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
    // Offsets are measured from the start, the current position or the end, as whence says; a
    // failed seek reports toff_t(-1).
    return device.seek(to) ? toff_t(device.pos()) : toff_t(-1);
}

int closeNothing(thandle_t) { return 0; }

toff_t sizeOf(thandle_t handle) { return toff_t(deviceOf(handle).size()); }

// Returning 0 means no mapping, so libtiff goes through readFrom instead.
int mapNothing(thandle_t, tdata_t *, toff_t *) { return 0; }

void unmapNothing(thandle_t, tdata_t, toff_t) {}

// Strips of about 4 MB, as Qt's writer makes them.
uint32_t rowsPerStrip(int width)
{
    const qint64 rowBytes = qint64(width) * 3;
    // A 6000-pixel row is 18000 bytes, which gives 4194304 / 18000 = 233 rows a strip; a row wider
    // than 4 MiB gives 0, raised to 1.
    return uint32_t(qMax<qint64>(1, (4 * 1024 * 1024) / rowBytes));
}

std::string failure(const QIODevice &device)
{
    const QString reason = device.errorString();
    // QIODevice says "Unknown error" when nothing set a reason, so that case gets the generic
    // message too.
    return reason.isEmpty() || reason == QLatin1String("Unknown error") ? "the TIFF encoder failed" : reason.toStdString();
}

} // namespace

void TiffRowWriter::CloseTiff::operator()(tiff *file) const
{
    TIFFClose(file);
}

TiffRowWriter::TiffRowWriter(QSize size, int dotsPerMeterX, int dotsPerMeterY, QIODevice &device, const QByteArray &iccProfile)
    : m_device(device)
    , m_size(size)
    , m_row(qsizetype(size.width()) * 3, '\0')
{
    Q_ASSERT(!size.isEmpty());
    // Little-endian, as Qt's writer makes them.
    m_tiff.reset(TIFFClientOpen("picture", "wl", &device, readFrom, writeTo, seekIn, closeNothing, sizeOf, mapNothing, unmapNothing));
    if (!m_tiff)
        throw std::runtime_error("the TIFF file could not be started");
    TIFF *t = m_tiff.get();
    const auto set = [](bool done) {
        if (!done)
            throw std::runtime_error("the TIFF encoder refused a setting");
    };
    set(TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(size.width())));
    set(TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(size.height())));
    set(TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    set(TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE));
    set(TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB));
    set(TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3)));
    set(TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8)));
    set(TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
    set(TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip(size.width())));
    // 11800 dots a metre is 118 a centimetre; the default 3780 is not a multiple of 100, so it
    // becomes qRound(96.012) = 96 dots an inch.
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
}

TiffRowWriter::~TiffRowWriter() = default;

void TiffRowWriter::writeRow(const uchar *pixels, bool bgr)
{
    Q_ASSERT(m_nextRow < m_size.height());
    // m_row was sized to width × 3 in the constructor, so both branches fill it exactly.
    uchar *row = reinterpret_cast<uchar *>(m_row.data());
    if (bgr)
        copySwappingRedAndBlue(pixels, row, m_size.width());
    else
        std::copy(pixels, pixels + m_row.size(), row);
    // Uncompressed strips take rows strictly in order from 0, which m_nextRow keeps; sample 0 is
    // the only plane in contiguous layout.
    if (TIFFWriteScanline(m_tiff.get(), row, uint32_t(m_nextRow), 0) != 1)
        throw std::runtime_error(failure(m_device));
    ++m_nextRow;
}

void TiffRowWriter::finish()
{
    // Writes the tags after the rows, then seeks back to patch the header, which is why the device
    // must seek.
    if (!TIFFWriteDirectory(m_tiff.get()))
        throw std::runtime_error(failure(m_device));
}

void writeTiff24(const QImage &image, QIODevice &device, const QByteArray &iccProfile)
{
    Q_ASSERT((image.format() == QImage::Format_BGR888 || image.format() == QImage::Format_RGB888) && !image.isNull());
    TiffRowWriter writer(image.size(), image.dotsPerMeterX(), image.dotsPerMeterY(), device, iccProfile);
    const bool bgr = image.format() == QImage::Format_BGR888;
    for (int y = 0; y < image.height(); ++y)
        writer.writeRow(image.constScanLine(y), bgr);
    writer.finish();
}
