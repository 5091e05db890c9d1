#include "compositing/pngrowwriter.h"
#include "compositing/pngwriter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Noise on the left (no filter helps), smooth ramps on the right (every filter has rows it wins), so
// each row filter gets chosen somewhere and a wrong predictor or a swapped channel shows.
QImage mixedPicture(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    std::mt19937 random(width * 7919 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (x < width / 3)
                image.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
            else
                image.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, (x + y) % 256));
        }
    return image;
}

// Decoded by libpng itself, which checks every chunk's CRC and the zlib stream's checksum.
QImage decodeWithLibpng(const QByteArray &file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.constData(), size_t(file.size())))
        throw std::runtime_error(image.message);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    QImage decoded(int(image.width), int(image.height), QImage::Format_RGB888);
    if (!png_image_finish_read(&image, nullptr, decoded.bits(), int(decoded.bytesPerLine()), nullptr))
        throw std::runtime_error(image.message);
    return decoded;
}

QByteArray encode(const QImage &image, PngCompression compression)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writePng(image, buffer, compression);
    return buffer.data();
}

} // namespace

TEST(PngWriterTest, BothCompressionsDecodeToTheSamePixelsFromEitherByteOrder)
{
    // 301 columns leave a padding byte at each BGR row's end; 700 x 600 stored needs many deflate
    // blocks and more than one IDAT chunk; 1400 x 800 is compressed in four pieces at once; one
    // pixel has no neighbour for any filter.
    const QSize sizes[] = {{1, 1}, {2, 3}, {301, 97}, {700, 600}, {1400, 800}};
    for (const QSize size : sizes)
        for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB888})
            for (const PngCompression compression : {PngCompression::Stored, PngCompression::Compressed}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " format " << format
                                                << " compression " << int(compression));
                const QImage picture = mixedPicture(size.width(), size.height(), format);
                const QByteArray file = encode(picture, compression);
                const QImage expected = picture.convertToFormat(QImage::Format_RGB888);
                EXPECT_EQ(decodeWithLibpng(file), expected);
                EXPECT_EQ(QImage::fromData(file, "png").convertToFormat(QImage::Format_RGB888), expected);
            }
}

// A picture given up to the writer shrinks as it is written: the file is the same, and the rows
// behind are gone by the end (they read as zeros) rather than kept beside the working copy.
TEST(PngWriterTest, ReleasingRowsAsTheyAreWrittenGivesTheSameFile)
{
    for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        const QImage kept = mixedPicture(1500, 700, format);
        QImage given = kept.copy();
        QByteArray released;
        {
            QBuffer buffer(&released);
            buffer.open(QIODevice::WriteOnly);
            writePng(given, buffer, PngCompression::Compressed, true);
        }
        EXPECT_EQ(released, encode(kept, PngCompression::Compressed));
        const uchar *middle = given.constScanLine(given.height() / 2);
        EXPECT_TRUE(std::all_of(middle, middle + 3 * given.width(), [](uchar byte) { return byte == 0; }));
    }
}

TEST(PngWriterTest, StoredKeepsEveryByteAndCompressedShrinksSmoothPictures)
{
    QImage smooth(640, 480, QImage::Format_BGR888);
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, qRgb(x / 3, y / 2, (x + y) / 5));
    const qsizetype rawBytes = qsizetype(smooth.height()) * (1 + 3 * smooth.width());
    EXPECT_GT(encode(smooth, PngCompression::Stored).size(), rawBytes);
    EXPECT_LT(encode(smooth, PngCompression::Compressed).size(), rawBytes / 20);
}

TEST(PngWriterTest, ADeviceThatRefusesWritingIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QFile(path).open(QIODevice::WriteOnly);
    QFile readOnly(path);
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    for (const PngCompression compression : {PngCompression::Stored, PngCompression::Compressed})
        EXPECT_THROW(writePng(mixedPicture(40, 30, QImage::Format_BGR888), readOnly, compression), std::runtime_error);
}

// Rows given one at a time, in pieces compressed on several threads, with a profile: the pixels
// and the profile come back; a writer given too few rows refuses to finish the file.
TEST(PngRowWriterTest, RowsGivenOneAtATimeComeBackWithTheirProfile)
{
    const QImage picture = mixedPicture(1000, 900, QImage::Format_BGR888);
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PngRowWriter writer(picture.size(), buffer, profile);
    for (int y = 0; y < picture.height(); ++y)
        writer.writeRow(picture.constScanLine(y));
    writer.finish();
    EXPECT_EQ(decodeWithLibpng(buffer.data()), picture.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(QImage::fromData(buffer.data(), "png").colorSpace(), QColorSpace(QColorSpace::DisplayP3));

    QBuffer cut;
    cut.open(QIODevice::WriteOnly);
    PngRowWriter early(picture.size(), cut);
    for (int y = 0; y + 1 < picture.height(); ++y)
        early.writeRow(picture.constScanLine(y));
    EXPECT_THROW(early.finish(), std::runtime_error);
}
