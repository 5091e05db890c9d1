/*
 * Checks SaveGraphicAs for each export format and purpose, down to exact header bytes, row order,
 * padding and encoder settings, and checks that failed saves throw and leave old files untouched.
 * Helpers decode a file as one named format only, turn a thrown error into its message, read
 * little-endian header fields and measure how close a lossy decode is. The fixture gives each test
 * its own temporary folder. It also checks exportFormatForFileName and the order of
 * exportPictureFilters.
 */
#include "compositing/graphicsaver.h"

#include "support/unprivileged.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

// Every pixel differs from its neighbours, so a flipped row, a swapped channel or a shifted
// padding byte shows.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

// Smooth content, as photos are, for the lossy encoder.
QImage gradient(int size)
{
    QImage image(size, size, QImage::Format_BGR888);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, qRgb(x * 255 / size, y * 255 / size, (x + y) * 127 / size));
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, so it never equals real content.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage decode(const QString &path, const char *format)
{
    QImageReader reader(path, format);
    // With detection off, a file in another format fails to decode and gives a null image instead
    // of being read as what it is.
    reader.setAutoDetectImageFormat(false);
    // Converting to RGB888 makes the comparison independent of which format each decoder returns.
    return reader.read().convertToFormat(QImage::Format_RGB888);
}

// Gives an empty string when the save succeeded and the error message when it threw.
std::string saveError(const QImage &image, const QString &format, const QString &fileName,
                      SavePurpose purpose = SavePurpose::Keep)
{
    try {
        SaveGraphicAs(image, format, fileName, purpose);
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return {};
}

template <typename T> T at(const QByteArray &bytes, qsizetype offset)
{
    // BMP header fields are little-endian, so values are read that way at their byte offsets.
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Both pictures must be RGB888 and the same size, since each scan line is read as width * 3 bytes.
// A ratio above 38 dB means a mean squared error below 255² / 10^3.8, about 10.3.
double psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i)
            sum += double(p[i] - q[i]) * (p[i] - q[i]);
    }
    const double mse = sum / (double(a.width()) * a.height() * 3);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

class GraphicSaverTest : public ::testing::Test
{
protected:
    // Files go into the fixture's temporary folder, which is removed after each test.
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(GraphicSaverTest, BmpIs24BitBottomUpWithPaddedRows)
{
    // Each row's 3 x width bytes filled up to a multiple of 4, for every remainder of 3 x width.
    const struct {
        int width, rowBytes;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {6, 20}, {7, 24}, {8, 24}, {715, 2148}};
    constexpr int height = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const QImage preview = pattern(c.width, height);
        SaveGraphicAs(preview, "bmp", path("preview.bmp"));
        const QByteArray bmp = readAll(path("preview.bmp"));

        // 54 header bytes, a 14-byte file header and a 40-byte information header, then the padded
        // rows: width 715 gives 54 + 2148 * 3 = 6498.
        ASSERT_EQ(bmp.size(), 54 + c.rowBytes * height);
        EXPECT_EQ(bmp.left(2), "BM");
        // Offset 2 holds the size of the whole file.
        EXPECT_EQ(at<std::uint32_t>(bmp, 2), std::uint32_t(bmp.size()));
        EXPECT_EQ(at<std::uint32_t>(bmp, 10), 54u);   // pixels right after the two headers
        EXPECT_EQ(at<std::uint32_t>(bmp, 14), 40u);   // information header size
        EXPECT_EQ(at<std::int32_t>(bmp, 18), c.width);
        EXPECT_EQ(at<std::int32_t>(bmp, 22), height); // positive height: bottom row first
        // One plane at 24 bits per pixel.
        EXPECT_EQ(at<std::uint16_t>(bmp, 26), 1);
        EXPECT_EQ(at<std::uint16_t>(bmp, 28), 24);
        EXPECT_EQ(at<std::uint32_t>(bmp, 30), 0u);    // uncompressed
        // The image size counts padding bytes too.
        EXPECT_EQ(at<std::uint32_t>(bmp, 34), std::uint32_t(c.rowBytes * height));

        // Stored row i is the picture's row height - 1 - i: blue, green, red per pixel, then zeros.
        for (int i = 0; i < height; ++i) {
            // Stored row i starts right after the headers, i whole padded rows in.
            const char *stored = bmp.constData() + 54 + i * c.rowBytes;
            for (int x = 0; x < c.width; ++x) {
                const QRgb pixel = preview.pixel(x, height - 1 - i);
                ASSERT_EQ(uchar(stored[3 * x]), qBlue(pixel)) << "row " << i << " pixel " << x;
                ASSERT_EQ(uchar(stored[3 * x + 1]), qGreen(pixel)) << "row " << i << " pixel " << x;
                ASSERT_EQ(uchar(stored[3 * x + 2]), qRed(pixel)) << "row " << i << " pixel " << x;
            }
            // The padding bytes at the end of each row must all be zero.
            EXPECT_EQ(QByteArray(stored + 3 * c.width, c.rowBytes - 3 * c.width),
                      QByteArray(c.rowBytes - 3 * c.width, '\0')) << "row " << i;
        }
        EXPECT_EQ(decode(path("preview.bmp"), "bmp"), preview.convertToFormat(QImage::Format_RGB888));
    }
}

TEST_F(GraphicSaverTest, LosslessFormatsDecodeToThePreviewsPixels)
{
    // Rows of 301 pixels take 903 bytes, which is not a multiple of 4, so BMP padding is exercised
    // here too.
    const QImage preview = pattern(301, 97);
    const QImage expected = preview.convertToFormat(QImage::Format_RGB888);
    SaveGraphicAs(preview, "bmp", path("p.bmp"));
    SaveGraphicAs(preview, "png", path("p.png"));
    // Scratch saves must decode to the same pixels as kept ones.
    SaveGraphicAs(preview, "png", path("scratch.png"), SavePurpose::Scratch);
    SaveGraphicAs(preview, "bmp", path("scratch.bmp"), SavePurpose::Scratch);
    SaveGraphicAs(preview, "tif", path("p.tif"));
    EXPECT_EQ(decode(path("p.bmp"), "bmp"), expected);
    EXPECT_EQ(decode(path("p.png"), "png"), expected);
    EXPECT_EQ(decode(path("scratch.png"), "png"), expected);
    EXPECT_EQ(decode(path("scratch.bmp"), "bmp"), expected);
    // The reader takes "tiff" as the format name, while the save took "tif".
    EXPECT_EQ(decode(path("p.tif"), "tiff"), expected);
}

// The TIFF writer streams rows from the picture; its files are those Qt's own TIFF writer makes
// of the same picture, byte for byte: tags, strips, resolution and an embedded profile.
TEST_F(GraphicSaverTest, TiffFilesAreThoseOfQtsWriter)
{
    struct Case {
        const char *name;
        QImage picture;
        int dotsPerMeter;   // 0: the picture's own
        bool profile;
    };
    const QList<Case> cases = {
        {"odd size", pattern(301, 97), 0, false},
        {"one pixel", pattern(1, 1), 0, false},
        {"tall, several strips", pattern(700, 2100), 0, false},
        {"whole dots a centimetre", pattern(64, 48), 5900, false},
        {"with a profile", pattern(64, 48), 0, true},
    };
    // The Display P3 profile is used as the profile that both writers must embed.
    const QByteArray displayP3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    // Each case is a copy, so setting its resolution leaves the list unchanged.
    for (Case c : cases) {
        if (c.dotsPerMeter > 0) {
            // Both axes get the same resolution; 5900 dots per metre is 59 dots per centimetre.
            c.picture.setDotsPerMeterX(c.dotsPerMeter);
            c.picture.setDotsPerMeterY(c.dotsPerMeter);
        }
        PictureExportSettings settings;
        if (c.profile)
            settings.iccProfile = displayP3;
        const QString ours = path(QStringLiteral("ours %1.tif").arg(QLatin1String(c.name)));
        SaveGraphicAs(c.picture, "tif", ours, SavePurpose::Keep, settings);

        // Qt's writer gets the same pixels in RGB888, tagged with the same colour space, so it
        // embeds the same profile.
        QImage qtInput = c.picture.convertToFormat(QImage::Format_RGB888);
        if (c.profile)
            qtInput.setColorSpace(QColorSpace::fromIccProfile(displayP3));
        QByteArray qtFile;
        // Qt's writer writes into memory, and the whole result is compared with our file byte for
        // byte.
        QBuffer buffer(&qtFile);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        ASSERT_TRUE(writer.write(qtInput)) << c.name;
        EXPECT_TRUE(readAll(ours) == qtFile) << c.name;
    }
}

// Scratch frames are stored for speed unless the caller asks for compression to spare the disk.
TEST_F(GraphicSaverTest, ScratchPngIsStoredUnlessCompressionIsAskedFor)
{
    struct Case {
        SavePurpose purpose;
        bool stored;
    };
    QImage flat(300, 200, QImage::Format_RGB888);
    flat.fill(QColor(30, 60, 90));
    // 300 * 200 * 3 = 180000 bytes. A stored PNG holds every one of them plus a filter byte per
    // row and block headers, so it is larger, while a compressed flat colour is far smaller.
    const qint64 rawBytes = 3 * qint64(flat.width()) * flat.height();
    for (const Case c : {Case{SavePurpose::Scratch, true}, Case{SavePurpose::CompressedScratch, false},
                         Case{SavePurpose::Keep, false}}) {
        SaveGraphicAs(flat, "png", path("frame.png"), c.purpose);
        EXPECT_EQ(QFileInfo(path("frame.png")).size() > rawBytes, c.stored) << int(c.purpose);
        // Every purpose must still decode to the same flat colour.
        EXPECT_EQ(decode(path("frame.png"), "png"), flat);
    }
}

TEST_F(GraphicSaverTest, PngIsRgb8NotInterlacedWithoutTransparency)
{
    SaveGraphicAs(pattern(20, 10), "png", path("p.png"));
    const QByteArray png = readAll(path("p.png"));
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    // After the 8-byte signature, the first chunk's length and type fill bytes 8 to 15, and width
    // and height fill 16 to 23. That puts bit depth at 24, colour type at 25 and interlacing at
    // 28.
    EXPECT_EQ(png.mid(12, 4), "IHDR");
    EXPECT_EQ(int(png[24]), 8);   // bit depth
    EXPECT_EQ(int(png[25]), 2);   // colour type RGB
    EXPECT_EQ(int(png[28]), 0);   // not interlaced
    // No transparency chunk.
    EXPECT_FALSE(png.contains("tRNS"));
}

TEST_F(GraphicSaverTest, JpegIsBaselineQuality90AndCloseToThePreview)
{
    const QImage preview = gradient(715);
    SaveGraphicAs(preview, "jpg", path("p.jpg"));
    const QByteArray jpeg = readAll(path("p.jpg"));
    EXPECT_TRUE(jpeg.contains("\xFF\xC0"));    // baseline frame
    EXPECT_FALSE(jpeg.contains("\xFF\xC2"));   // no progressive frame

    // The first quantisation table is the standard luminance table scaled for quality 90
    // (scale 20 %), stored in zigzag order.
    static const int standard[64] = {
        16, 11, 10, 16, 24, 40, 51, 61,     12, 12, 14, 19, 26, 58, 60, 55,
        14, 13, 16, 24, 40, 57, 69, 56,     14, 17, 22, 29, 51, 87, 80, 62,
        18, 22, 37, 56, 68, 109, 103, 77,   24, 35, 55, 64, 81, 104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int zigzag[64] = {
        0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
        41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22,
        15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // The marker is followed by a two-byte length, so dqt + 4 is the precision and table byte, and
    // the 64 values follow it.
    const qsizetype dqt = jpeg.indexOf("\xFF\xDB");
    ASSERT_GE(dqt, 0);
    ASSERT_EQ(int(jpeg[dqt + 4]), 0);   // 8-bit table number 0
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(uchar(jpeg[dqt + 5 + i]), std::max(1, (standard[zigzag[i]] * 20 + 50) / 100)) << i;

    // Close, but lossy: the peak signal-to-noise ratio over all three channels.
    const double ratio = psnr(decode(path("p.jpg"), "jpeg"), preview.convertToFormat(QImage::Format_RGB888));
    EXPECT_GT(ratio, 38.0);
    // A finite ratio means the decoded pixels differ from the preview, as lossy coding makes them.
    EXPECT_TRUE(std::isfinite(ratio));
}

TEST_F(GraphicSaverTest, OnlyTheExtensionDecidesInAnyCase)
{
    const struct {
        const char *name;
        const char *format;
    } cases[] = {
        {"a.PNG", "png"}, {"a.Png", "png"}, {"a.jpg", "jpg"}, {"a.JPEG", "jpeg"}, {"a.bmp", "bmp"},
        {"a.tif", "tif"}, {"a.Tiff", "tiff"}, {"a.gif", ""}, {"noextension", ""}, {"folder.png/name", ""},
        {"a.png.txt", ""},
    };
    // Only the last suffix of the last path part counts. Its case is lowered and it is kept as
    // written, so ".JPEG" gives "jpeg" and ".Tiff" gives "tiff". An unknown suffix, or none, gives
    // an empty string.
    for (const auto &c : cases)
        EXPECT_EQ(exportFormatForFileName(QString::fromLatin1(c.name)), QString::fromLatin1(c.format)) << c.name;

    // The file's contents follow the format, whatever the name says.
    SaveGraphicAs(pattern(8, 8), "PNG", path("named.tif"));
    EXPECT_TRUE(readAll(path("named.tif")).startsWith("\x89PNG"));
}

TEST_F(GraphicSaverTest, SavesThatCannotWorkSaySoAndWriteNothing)
{
    const std::string unknown = saveError(pattern(8, 8), "gif", path("a.gif"));
    // An unknown format's message lists every accepted extension.
    EXPECT_NE(unknown.find(".png, .jpg, .jpeg, .tif, .tiff, .bmp or .webp"), std::string::npos) << unknown;
    const std::string empty = saveError(QImage(), "png", path("empty.png"));
    EXPECT_NE(empty.find("no picture"), std::string::npos) << empty;
    // Neither failed save created a file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(GraphicSaverTest, PicturesWithAlphaAreDrawnOverWhite)
{
    // Pixel 0 is fully transparent, pixel 1 fully opaque.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    SaveGraphicAs(image, "bmp", path("alpha.bmp"));
    const QImage saved = decode(path("alpha.bmp"), "bmp");
    // A transparent pixel comes out white, and an opaque one keeps its colour.
    EXPECT_EQ(saved.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(saved.pixel(1, 0), qRgb(10, 20, 30));
}

TEST_F(GraphicSaverTest, FailedSaveLeavesTheExistingFileAndNoLeftovers)
{
    const QByteArray before = "the picture that was here";
    // Each case gets a subfolder holding old.jpg with known content.
    const auto prepare = [&](const QString &folder) {
        QDir(dir.path()).mkdir(folder);
        QFile file(path(folder + "/old.jpg"));
        file.open(QIODevice::WriteOnly);
        file.write(before);
    };

    // The encoder fails half-way: JPEG cannot hold a picture this wide.
    prepare("encoder");
    // JPEG stores width in 16 bits, so at most 65535 pixels, and 70000 makes the encoder fail.
    EXPECT_NE(saveError(pattern(70000, 1), "jpg", path("encoder/old.jpg")), "");
    EXPECT_EQ(readAll(path("encoder/old.jpg")), before);
    // No temporary or partial file is left next to the old one.
    EXPECT_EQ(QDir(path("encoder")).entryList(QDir::Files), QStringList{"old.jpg"});

    // A scratch file that fails is not left behind half-written.
    EXPECT_NE(saveError(pattern(70000, 1), "jpg", path("encoder/frame.jpg"), SavePurpose::Scratch), "");
    EXPECT_FALSE(QFile::exists(path("encoder/frame.jpg")));

    // The folder is read-only.
    prepare("readonly");
    // The top folder keeps owner write permission, so it can still be cleaned up.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // The file itself stays writable for everyone: only the folder stands in the way.
    QFile::setPermissions(path("readonly/old.jpg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // Without write permission on the folder, nothing can be created or renamed in it.
    QFile::setPermissions(path("readonly"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QString target = path("readonly/old.jpg");
    const bool failedWithMessage = runWithoutOverride([&] {
        // The error must name the target file.
        const std::string error = saveError(pattern(8, 8), "jpg", target);
        return error.find("old.jpg") != std::string::npos;
    });
    // Write permission is restored before the checks, so the temporary folder can be removed
    // afterwards.
    QFile::setPermissions(path("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(failedWithMessage);
    // The file itself was writable, so its unchanged content shows the save did not write over it
    // in place.
    EXPECT_EQ(readAll(target), before);
    EXPECT_EQ(QDir(path("readonly")).entryList(QDir::Files), QStringList{"old.jpg"});
}

TEST(ExportPictureFilters, PngFirst)
{
    const QStringList expected = {"Portable Network Graphics (*.png)", "JPEG Image File (*.jpg)",
                                  "TIFF Images (*.tif)", "Bitmaps (*.bmp)", "WebP Image (*.webp)"};
    // The filters come in this order, PNG first.
    EXPECT_EQ(exportPictureFilters(), expected);
}

} // namespace
