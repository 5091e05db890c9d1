#include "compositing/pictureloader.h"

#include "compositing/previewcomposer.h"
#include "support/gifwriter.h"
#include "support/metafilewriter.h"
#include "support/testfiles.h"
#include "support/unprivileged.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>
#include <memory>
#include <cstring>
#include <sys/stat.h>

namespace {

// Four colours a GIF palette can hold, in a pattern that shows flips and swaps.
QImage sample()
{
    QImage image(4, 2, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, colours[(x + y) % 4]);
    return image;
}

void writeBytes(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("could not write test file " + path.toStdString());
}

// The message LoadPicture throws for fileName; empty when it loads.
std::string loadError(const QString &fileName)
{
    try {
        LoadPicture(fileName);
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return {};
}

// Colours that change smoothly, as photographs do, but differently in each channel and direction,
// so that a swapped channel or a flip stands out even after a lossy decode.
QImage smooth()
{
    QImage image(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 8, y * 16, 255 - x * 4 - y * 4));
    return image;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("could not read test file " + path.toStdString());
    return file.readAll();
}

// PNG's chunk checksum, so a changed header still reads as a sound one.
quint32 crc32(const char *data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool samePixels(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of any channel (alpha included) between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return largest;
}

class PictureLoaderTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(PictureLoaderTest, EveryKnownExtensionLoadsInAnyCase)
{
    // JPEG at quality 90, with its colour kept at half resolution, brings this picture back within
    // 16 levels per channel; a swapped channel or a flipped picture is off by a hundred or more.
    constexpr int jpegTolerance = 16;
    struct Case {
        const char *name;
        const QImage &picture;
        std::function<void(const QImage &, const QString &)> write;
        int tolerance;
    };
    const QImage image = sample();
    const QImage photo = smooth();
    const auto qtWriter = [](const char *format) {
        return [format](const QImage &picture, const QString &p) {
            if (!picture.save(p, format, 90))
                throw std::runtime_error("could not write test image");
        };
    };
    const auto gif = [](const QImage &picture, const QString &p) { writeBytes(makeTestGif(picture), p); };
    const Case cases[] = {
        {"a.gif", image, gif, 0},          {"A.GIF", image, gif, 0},
        {"a.png", image, qtWriter("png"), 0}, {"PICTURE.PNG", image, qtWriter("png"), 0},
        {"a.jpg", photo, qtWriter("jpeg"), jpegTolerance}, {"a.JPEG", photo, qtWriter("jpeg"), jpegTolerance},
        {"a.bmp", image, qtWriter("bmp"), 0}, {"a.Bmp", image, qtWriter("bmp"), 0},
        {"a.ico", image, qtWriter("ico"), 0}, {"a.ICO", image, qtWriter("ico"), 0},
        {"a.tif", image, qtWriter("tiff"), 0}, {"a.TIFF", image, qtWriter("tiff"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        c.write(c.picture, file);
        const QImage loaded = LoadPicture(file);
        ASSERT_EQ(loaded.size(), c.picture.size());
        EXPECT_LE(largestDifference(loaded, c.picture), c.tolerance);
    }
}

TEST_F(PictureLoaderTest, TiffNamesAreDecodedByContentOtherNamesAreNot)
{
    const QImage image = sample();
    writeTestImage(image, path("source.png"));
    for (const char *name : {"png.tif", "png.TIFF"}) {
        QFile::copy(path("source.png"), path(QString::fromLatin1(name)));
        EXPECT_TRUE(samePixels(LoadPicture(path(QString::fromLatin1(name))), image)) << name;
    }
    // A PNG named .jpg goes to the JPEG decoder, which refuses it.
    QFile::copy(path("source.png"), path("png.jpg"));
    const std::string error = loadError(path("png.jpg"));
    EXPECT_NE(error.find("png.jpg"), std::string::npos) << error;
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
}

TEST_F(PictureLoaderTest, UnknownExtensionNamesTheExtensionAsWritten)
{
    writeTestImage(sample(), path("real.png"));
    QFile::copy(path("real.png"), path("picture.TgA"));
    QFile::copy(path("real.png"), path("noextension"));
    QDir(dir.path()).mkdir("folder");
    QDir(dir.path()).mkdir("folder.png");
    const struct {
        QString file;
        std::string message;
    } cases[] = {
        {path("picture.TgA"), "Unknown picture file extension (.TgA)"},
        {path("missing.xcf"), "Unknown picture file extension (.xcf)"},
        {path("noextension"), "Unknown picture file extension (.)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loadError(c.file), c.message) << c.file.toStdString();
}

// A folder, a FIFO or a device, whatever its name: refused at once with its name, never waited
// on (a FIFO with no writer would block an open for ever) and never read.
TEST_F(PictureLoaderTest, OnlyRegularFilesAreOpened)
{
    QDir(dir.path()).mkdir("folder");
    QDir(dir.path()).mkdir("folder.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("device.jpg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path("nothing.gif")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("device")));
    writeBytes("text", path("notes.txt"));
    const struct {
        QString file;
        const char *message;
    } cases[] = {
        {path("folder"), "is a folder, not a picture"},
        {path("folder.png"), "is a folder, not a picture"},
        {path("folder.png") + "/", "is a folder, not a picture"},
        {path("fifo.png"), "is not a regular file"},
        {path("device.jpg"), "is not a regular file"},
        {path("nothing.gif"), "is not a regular file"},
        // No known extension: looked at, never opened, and said to be what it is.
        {path("fifo"), "is not a regular file"},
        {path("device"), "is not a regular file"},
        {path("notes.txt"), "Unknown picture file extension (.txt)"},
    };
    for (const auto &c : cases) {
        const std::string error = loadError(c.file);
        if (std::string(c.message).starts_with("Unknown")) {
            EXPECT_EQ(error, c.message);
            continue;
        }
        EXPECT_EQ(error, "\"" + c.file.toStdString() + "\" " + c.message);
    }
}

TEST_F(PictureLoaderTest, DamagedAndMissingFilesFailWithTheFileName)
{
    QByteArray png;
    {
        QFile source(path("whole.png"));
        writeTestImage(sample(), source.fileName());
        source.open(QIODevice::ReadOnly);
        png = source.readAll();
    }
    writeBytes(png.left(png.size() / 2), path("cut.png"));
    writeBytes("this is not a picture", path("text.gif"));
    writeBytes("BM nonsense", path("short.bmp"));
    writeBytes(QByteArray(200, 'x'), path("noise.wmf"));
    writeBytes(QByteArray(200, 'x'), path("noise.emf"));
    for (const char *name : {"cut.png", "text.gif", "short.bmp", "noise.wmf", "noise.emf", "missing.png", "missing.tif"}) {
        const std::string error = loadError(path(QString::fromLatin1(name)));
        EXPECT_NE(error.find(name), std::string::npos) << name << ": " << error;
    }
}

TEST_F(PictureLoaderTest, MissingAndUnreadableFilesGiveTheSystemsReason)
{
    writeTestImage(sample(), path("locked.png"));
    QFile::setPermissions(path("locked.png"), QFile::WriteOwner);
    for (const char *name : {"missing.png", "missing.JPG", "missing.tif", "missing.wmf"}) {
        const std::string error = loadError(path(QString::fromLatin1(name)));
        EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
        EXPECT_EQ(error.find("decoder"), std::string::npos) << error;
    }
    const QString locked = path("locked.png");
    EXPECT_TRUE(runWithoutOverride([&] { return loadError(locked).find("Permission denied") != std::string::npos; }));
}

// Real files whose headers declare sizes far beyond the bound: each is refused from its header,
// with the size and the limit in the message, before anything of that size is allocated.
TEST_F(PictureLoaderTest, HeadersBeyondTheSizeBoundAreRefused)
{
    const QImage image = sample();
    writeTestImage(image, path("small.png"));
    writeTestImage(image, path("small.bmp"));
    writeTestImage(image, path("small.jpg"));
    writeBytes(makeTestGif(image), path("small.gif"));

    QByteArray png = fileBytes(path("small.png"));
    qToBigEndian<quint32>(100000, png.data() + 16);
    qToBigEndian<quint32>(100000, png.data() + 20);
    qToBigEndian<quint32>(crc32(png.constData() + 12, 17), png.data() + 29);
    writeBytes(png, path("huge.png"));
    // The header alone, no picture data after it: the size is refused before anything is decoded.
    writeBytes(png.left(33), path("header.png"));

    QByteArray bmp = fileBytes(path("small.bmp"));
    qToLittleEndian<qint32>(100000, bmp.data() + 18);
    qToLittleEndian<qint32>(100000, bmp.data() + 22);
    writeBytes(bmp, path("huge.bmp"));

    QByteArray jpeg = fileBytes(path("small.jpg"));
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(65000, jpeg.data() + frame + 5);
    qToBigEndian<quint16>(65000, jpeg.data() + frame + 7);
    writeBytes(jpeg, path("huge.jpg"));

    QByteArray gif = fileBytes(path("small.gif"));
    qToLittleEndian<quint16>(65535, gif.data() + 6);
    qToLittleEndian<quint16>(65535, gif.data() + 8);
    writeBytes(gif, path("huge.gif"));

    const struct {
        const char *name;
        const char *size;
    } cases[] = {
        {"huge.png", "100000 \u00d7 100000 pixels"},
        {"header.png", "100000 \u00d7 100000 pixels"},
        {"huge.bmp", "100000 \u00d7 100000 pixels"},
        {"huge.jpg", "65000 \u00d7 65000 pixels"},
        {"huge.gif", "65535 \u00d7 65535 pixels"},
    };
    for (const auto &c : cases) {
        const std::string error = loadError(path(QString::fromLatin1(c.name)));
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("too large: ") + c.size + ", the limit is 150 million pixels"), std::string::npos) << error;
    }
}

// Camera pictures and larger: Qt's own decoder limit (128 MB) refused a 45 MP JPEG.
TEST_F(PictureLoaderTest, LargePicturesLoadAndCompose)
{
    writeLargeTestPictures(dir.path());
    PreviewComposer composer;
    composer.setBase(LoadPicture(path("large.png")));
    composer.setOverlay(LoadPicture(path("camera.jpg")));
    EXPECT_EQ(composer.base().size(), QSize(10000, 10000));
    EXPECT_EQ(composer.overlay().size(), QSize(7360, 4912));
    const QImage preview = composer.compose({0, 100, 0, 0}, 1.0);
    ASSERT_EQ(preview.size(), QSize(10000, 10000));
    const QColor overlaid = preview.pixelColor(7000, 4000);
    EXPECT_NEAR(overlaid.red(), largePictureCamera.red(), 3);
    EXPECT_NEAR(overlaid.green(), largePictureCamera.green(), 3);
    EXPECT_NEAR(overlaid.blue(), largePictureCamera.blue(), 3);
    EXPECT_EQ(preview.pixelColor(9000, 9000), largePicturePlain);
}

TEST_F(PictureLoaderTest, TransparencyIsKept)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    writeTestImage(image, path("alpha.png"));
    const QImage loaded = LoadPicture(path("alpha.png")).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(loaded.pixel(0, 0)), 0);
    EXPECT_EQ(loaded.pixel(1, 0), qRgba(10, 20, 30, 255));
}

// 16 bits a channel come back as 8, each channel v as the nearest of v / 257; values are picked
// clear of the halfway points so every rounding rule agrees on them.
TEST_F(PictureLoaderTest, WidePicturesComeBackWithEightBitsAChannel)
{
    QImage wide(3, 2, QImage::Format_RGBX64);
    const quint16 levels[] = {0, 257 * 10 + 100, 257 * 128 + 200, 257 * 200 + 50, 65535, 257 * 77 + 180};
    const auto eightBits = [](quint16 v) { return int(v / 257) + (v % 257 > 128 ? 1 : 0); };
    for (int i = 0; i < 6; ++i)
        wide.setPixelColor(i % 3, i / 3, QColor::fromRgba64(levels[i], levels[(i + 1) % 6], levels[(i + 2) % 6]));
    for (const char *name : {"wide.png", "wide.tif"}) {
        SCOPED_TRACE(name);
        QImageWriter writer(path(QString::fromLatin1(name)));
        ASSERT_TRUE(writer.write(wide)) << writer.errorString().toStdString();
        ASSERT_EQ(QImageReader(path(QString::fromLatin1(name))).imageFormat(), QImage::Format_RGBX64) << "written with 16 bits";
        const QImage loaded = LoadPicture(path(QString::fromLatin1(name)));
        EXPECT_LE(loaded.depth(), 32);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(loaded.pixel(i % 3, i / 3),
                      qRgb(eightBits(levels[i]), eightBits(levels[(i + 1) % 6]), eightBits(levels[(i + 2) % 6])))
                << "pixel " << i;
    }
}

TEST_F(PictureLoaderTest, MetafilesAreDrawnAtTheirOwnSize)
{
    writeBytes(makeTestWmf(), path("drawing.wmf"));
    writeBytes(makeTestEmf(), path("drawing.EMF"));
    for (const char *name : {"drawing.wmf", "drawing.EMF"}) {
        SCOPED_TRACE(name);
        const QImage picture = LoadPicture(path(QString::fromLatin1(name))).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(200, 100));
        EXPECT_EQ(picture.pixel(50, 50), qRgb(255, 0, 0));    // the rectangle
        EXPECT_EQ(picture.pixel(150, 50), qRgb(0, 0, 255));   // the ellipse's centre
        EXPECT_EQ(qAlpha(picture.pixel(102, 3)), 0);          // outside the ellipse: nothing drawn
        EXPECT_EQ(qAlpha(picture.pixel(197, 97)), 0);
    }
}

// A JPEG as a camera writes it: the pixels as the sensor read them, and an Exif block whose
// orientation tag (0x0112) says how to turn them to see the scene.
QByteArray jpegWithOrientation(const QImage &stored, int orientation)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!stored.save(&buffer, "JPEG", 100))
            throw std::runtime_error("could not encode the test JPEG");
    }
    QByteArray tiff("II*\0\x08\0\0\0", 8);                  // little-endian TIFF header, first IFD at 8
    tiff.append("\x01\0", 2);                                 // one entry
    tiff.append("\x12\x01\x03\0\x01\0\0\0", 8);               // orientation, SHORT, count 1
    tiff.append(char(orientation)).append("\0\0\0", 3);       // the value, padded to four bytes
    tiff.append("\0\0\0\0", 4);                               // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + app1 + jpeg.mid(2); // right after the start-of-image marker
}

// Stored 32 × 16 in four quadrants (R G over B Y); each orientation must load with the quadrants
// where the scene had them. Colours are checked at quadrant centres, which JPEG keeps close.
TEST_F(PictureLoaderTest, PhotosLoadUprightByTheirOrientationTag)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);
    QImage stored(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            stored.setPixel(x, y, y < 8 ? (x < 16 ? red : green) : (x < 16 ? blue : yellow));

    struct Case {
        int orientation;
        QSize size;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {1, {32, 16}, red, green, blue, yellow},   // as stored
        {2, {32, 16}, green, red, yellow, blue},   // mirrored left to right
        {3, {32, 16}, yellow, blue, green, red},   // turned half round
        {4, {32, 16}, blue, yellow, red, green},   // mirrored top to bottom
        {5, {16, 32}, red, blue, green, yellow},   // mirrored across the falling diagonal
        {6, {16, 32}, blue, red, yellow, green},   // turned a quarter clockwise
        {7, {16, 32}, yellow, green, blue, red},   // mirrored across the rising diagonal
        {8, {16, 32}, green, yellow, red, blue},   // turned a quarter anticlockwise
    };
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
    };
    for (const Case &c : cases) {
        const QString file = path(QStringLiteral("photo%1.jpg").arg(c.orientation));
        writeBytes(jpegWithOrientation(stored, c.orientation), file);
        const QImage loaded = LoadPicture(file);
        ASSERT_EQ(loaded.size(), c.size) << "orientation " << c.orientation;
        const int w = c.size.width(), h = c.size.height();
        const QRgb corners[] = {loaded.pixel(w / 4, h / 4), loaded.pixel(3 * w / 4, h / 4), loaded.pixel(w / 4, 3 * h / 4),
                                loaded.pixel(3 * w / 4, 3 * h / 4)};
        const QRgb wanted[] = {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(near(corners[i], wanted[i]))
                << "orientation " << c.orientation << " quadrant " << i << ": " << std::hex << corners[i];
    }
}

// JPEGs are read a row at a time (loaded into 24 bits so, and a one-shot composition's overlay
// blended as it is read): every row must be the one Qt's reader gives, for each kind the row reader
// takes (a file cut short reads grey from there on, as Qt's reader makes it). Kinds it leaves to
// Qt's reader open as null.
TEST_F(PictureLoaderTest, JpegRowsAreTheRowsOfTheLoadedPicture)
{
    // Large enough that half the file is well into the picture data; odd sides.
    const QImage photo = smooth().scaled(211, 147);
    const auto writeJpeg = [&](const QString &name, const QImage &picture, bool progressive) {
        QImageWriter writer(path(name), "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    };
    writeJpeg(QStringLiteral("baseline.jpg"), photo, false);
    writeJpeg(QStringLiteral("progressive.JPEG"), photo, true);
    writeJpeg(QStringLiteral("grey.jpg"), photo.convertToFormat(QImage::Format_Grayscale8), false);
    QByteArray whole = fileBytes(path(QStringLiteral("baseline.jpg")));
    writeBytes(whole.left(whole.size() / 2), path(QStringLiteral("cut.jpg")));
    for (qsizetype i = whole.size() / 2; i < whole.size() / 2 + 40; i += 3)
        whole[i] = char(whole[i] ^ 0x5A);
    writeBytes(whole, path(QStringLiteral("scrambled.jpg")));

    // Loaded or refused alike: a damaged file that the loader refuses fails on some row.
    for (const char *name : {"baseline.jpg", "progressive.JPEG", "grey.jpg", "cut.jpg", "scrambled.jpg"}) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        const bool damaged = std::string(name) == "cut.jpg" || std::string(name) == "scrambled.jpg";
        // What Qt's own reader makes of it, as the loader gave it before it read JPEGs by rows.
        const QImage loaded = FlattenOverWhite(QImageReader(file, "jpeg").read());
        if (loaded.isNull())
            ASSERT_TRUE(damaged);
        else
            EXPECT_EQ(FlattenOverWhite(LoadPicture(file)), loaded);
        std::unique_ptr<PictureRowSource> rows = OpenPictureRows(file);
        ASSERT_TRUE(rows);
        std::vector<uchar> row(3 * size_t(rows->size().width()));
        if (loaded.isNull()) {
            // The loader refused it; reading must fail too rather than give rows.
            EXPECT_THROW(
                {
                    for (int y = 0; y < rows->size().height(); ++y)
                        rows->readRow(row.data());
                },
                std::runtime_error);
            continue;
        }
        ASSERT_EQ(rows->size(), loaded.size());
        for (int y = 0; y < loaded.height(); ++y) {
            rows->readRow(row.data());
            ASSERT_EQ(std::memcmp(row.data(), loaded.constScanLine(y), row.size()), 0) << "row " << y;
        }
    }

    // Files that are no JPEG are refused as a load refuses them.
    writeBytes(fileBytes(path(QStringLiteral("baseline.jpg"))), path(QStringLiteral("named.png")));
    ASSERT_TRUE(photo.save(path(QStringLiteral("png.jpg")), "PNG"));
    for (const char *name : {"named.png", "png.jpg", "missing.jpg"})
        EXPECT_THROW(OpenPictureRows(path(QString::fromLatin1(name))), std::runtime_error) << name;
}

// Any other picture arrives a row at a time too, decoded whole in the helper's child: every row is
// the loaded picture's once flattened over white, whatever its format (a photo turned upright, a
// palette with transparency, 16 bits a channel, alpha).
TEST_F(PictureLoaderTest, RowsOfEveryOtherPictureAreItsFlattenedRows)
{
    const QImage photo = smooth().scaled(37, 23);
    writeBytes(jpegWithOrientation(photo, 6), path(QStringLiteral("turned.jpg")));
    QImage translucent(19, 11, QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, qRgba(x * 13, y * 20, 200, (x * 37 + y * 11) % 256));
    writeTestImage(translucent, path(QStringLiteral("translucent.png")));
    QImage wide = photo.convertToFormat(QImage::Format_RGBA64);
    ASSERT_TRUE(wide.save(path(QStringLiteral("wide.tif"))));
    QImage palette = sample();
    writeBytes(makeTestGif(palette), path(QStringLiteral("palette.gif")));
    writeBytes(makeTestWmf(), path(QStringLiteral("drawing.wmf")));
    for (const char *name : {"turned.jpg", "translucent.png", "wide.tif", "palette.gif", "drawing.wmf"}) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        const QImage loaded = FlattenOverWhite(LoadPicture(file));
        std::unique_ptr<PictureRowSource> rows = OpenPictureRows(file);
        ASSERT_EQ(rows->size(), loaded.size());
        std::vector<uchar> row(3 * size_t(rows->size().width()));
        for (int y = 0; y < loaded.height(); ++y) {
            rows->readRow(row.data());
            ASSERT_EQ(std::memcmp(row.data(), loaded.constScanLine(y), row.size()), 0) << "row " << y;
        }
    }
}

// Rows of loaded that came out as in whole, counted from the top, or from the bottom.
int intactRows(const QImage &loaded, const QImage &whole, bool fromBottom)
{
    const QImage a = loaded.convertToFormat(QImage::Format_RGB32);
    const QImage b = whole.convertToFormat(QImage::Format_RGB32);
    int rows = 0;
    while (rows < a.height()) {
        const int y = fromBottom ? a.height() - 1 - rows : rows;
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            break;
        ++rows;
    }
    return rows;
}

// An 8-bit BMP compressed with runs (BI_RLE8), bottom row first, each row in runs of two pixels
// that go through the four palette colours: Qt reads these but does not write them.
QByteArray runLengthBmp(int width, int height)
{
    QByteArray data;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; x += 2)
            data.append(char(2)).append(char((x / 2 + row) % 4));
        data.append("\0\0", 2);   // end of line
    }
    data.append("\0\1", 2);       // end of picture
    const auto put32 = [](QByteArray &out, quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        out.append(bytes, 4);
    };
    QByteArray info;
    put32(info, 40);
    put32(info, quint32(width));
    put32(info, quint32(height));
    info.append("\1\0\x08\0", 4); // one plane, 8 bits a pixel
    put32(info, 1);               // BI_RLE8
    put32(info, quint32(data.size()));
    put32(info, 2835);
    put32(info, 2835);
    put32(info, 4);
    put32(info, 0);
    const QByteArray palette("\0\0\xff\0" "\0\xff\0\0" "\xff\0\0\0" "\xff\xff\xff\0", 16);
    QByteArray file("BM");
    put32(file, quint32(14 + info.size() + palette.size() + data.size()));
    put32(file, 0);
    put32(file, quint32(14 + info.size() + palette.size()));
    return file + info + palette + data;
}

// A GIF, BMP or JPEG cut short decodes all the same, the rest black or grey. It loads with one
// warning that names the file and says how much of it is real: for GIF and BMP exactly the rows
// that came out as in the whole file; for JPEG, decoded a band of rows at a time, rows that all did,
// and at most a band fewer. Where the file's rows are not the picture's (a progressive or a turned
// JPEG) the warning says only that part is missing. The same picture read a row at a time (a
// one-shot compose) has the same warning once its last row is read.
// A batch's pictures read again come from memory, row for row what reading the file gives (for a
// JPEG, its rows by libjpeg against the whole picture by Qt's reader), until the file is written
// again, with other pixels of the same size.
TEST_F(PictureLoaderTest, RepeatedPicturesAreTheFilesRowsUntilTheFileChanges)
{
    const auto allRows = [](std::unique_ptr<PictureRowSource> rows) {
        QImage picture(rows->size(), QImage::Format_BGR888);
        for (int y = 0; y < picture.height(); ++y)
            rows->readRow(picture.scanLine(y));
        return picture;
    };
    const QImage photo = smooth().scaled(53, 31);
    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, (translucent.pixel(x, y) & 0xFFFFFF) | (uint((x * 29 + y * 7) % 256) << 24));
    RepeatedPictures repeated;
    for (const char *name : {"photo.jpg", "logo.png"}) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        const bool jpeg = QString::fromLatin1(name).endsWith(QStringLiteral(".jpg"));
        ASSERT_TRUE(jpeg ? photo.save(file, "JPEG", 90) : translucent.save(file));
        const QImage read = allRows(OpenPictureRows(file));
        for (int time = 0; time < 3; ++time)
            EXPECT_EQ(allRows(OpenPictureRows(file, &repeated)), read) << "time " << time;

        ASSERT_TRUE(jpeg ? photo.mirrored(true, false).save(file, "JPEG", 90) : translucent.mirrored(true, false).save(file));
        const QImage rewritten = allRows(OpenPictureRows(file));
        ASSERT_NE(rewritten, read);
        for (int time = 0; time < 2; ++time)
            EXPECT_EQ(allRows(OpenPictureRows(file, &repeated)), rewritten) << "time " << time;
    }
}

TEST_F(PictureLoaderTest, FilesCutShortLoadWithAWarningOfTheRowsRead)
{
    // Every row holds every colour: no row of a decoder's filling passes for a real one.
    QImage colours(40, 30, QImage::Format_RGB32);
    const QRgb palette[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, palette[(x + 3 * y) % 4]);
    QImage photo(96, 80, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (y * 11) % 256, (x * y) % 256));
    const auto jpeg = [](const QImage &picture, bool progressive) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(progressive);
        if (!writer.write(picture))
            throw std::runtime_error("could not encode the test JPEG");
        return bytes;
    };
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(colours.save(&buffer, "BMP"));
    }

    enum class Rows { Exact, FromBottom, Bands, Unsaid };
    const struct {
        const char *name;
        QByteArray whole;
        double keptShare;   // of the file
        Rows rows;
    } cases[] = {
        {"cut.gif", makeTestGif(colours), 0.3, Rows::Exact},
        {"cut2.gif", makeTestGif(colours), 0.8, Rows::Exact},
        {"cut.bmp", bmp, 0.5, Rows::FromBottom},
        {"runs.bmp", runLengthBmp(40, 30), 0.6, Rows::FromBottom},
        {"cut.jpg", jpeg(photo, false), 0.5, Rows::Bands},
        // Not a row at a time: Qt's reader decodes the one with an orientation tag.
        {"turned.jpg", jpegWithOrientation(photo, 6), 0.5, Rows::Unsaid},
        {"progressive.jpg", jpeg(photo, true), 0.5, Rows::Unsaid},
    };
    const QRegularExpression rowsRead(QStringLiteral("only the (first|bottom) (\\d+) rows could be read$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString whole = path(QStringLiteral("whole-") + QLatin1String(c.name));
        const QString cut = path(QLatin1String(c.name));
        writeBytes(c.whole, whole);
        writeBytes(c.whole.left(qsizetype(double(c.whole.size()) * c.keptShare)), cut);
        const PictureLoadResult complete = LoadPictureFile(whole);
        EXPECT_TRUE(complete.warning.isEmpty()) << complete.warning.toStdString();

        const PictureLoadResult loaded = LoadPictureFile(cut);
        ASSERT_EQ(loaded.image.size(), complete.image.size());
        const QString start = QStringLiteral("\"%1\" is damaged: ").arg(cut);
        ASSERT_TRUE(loaded.warning.startsWith(start)) << loaded.warning.toStdString();
        {
            const std::unique_ptr<PictureRowSource> rows = OpenPictureRows(cut);
            std::vector<uchar> row(3 * size_t(rows->size().width()));
            for (int y = 0; y < rows->size().height(); ++y)
                rows->readRow(row.data());
            EXPECT_EQ(rows->warning(), loaded.warning);
        }
        if (c.rows == Rows::Unsaid) {
            EXPECT_EQ(loaded.warning, start + QStringLiteral("the file ends before the picture does, so part of it is missing"));
            continue;
        }
        const QRegularExpressionMatch match = rowsRead.match(loaded.warning);
        ASSERT_TRUE(match.hasMatch()) << loaded.warning.toStdString();
        EXPECT_EQ(match.captured(1), c.rows == Rows::FromBottom ? QStringLiteral("bottom") : QStringLiteral("first"));
        const int said = match.captured(2).toInt();
        const int intact = intactRows(loaded.image, complete.image, c.rows == Rows::FromBottom);
        ASSERT_LT(intact, complete.image.height());
        if (c.rows == Rows::Bands) {
            EXPECT_LE(said, intact);
            EXPECT_GT(said, intact - 16);
        } else {
            EXPECT_EQ(said, intact);
        }
    }
}

TEST(OpenPictureFilters, AllFirstThenOneEntryPerExtension)
{
    const QStringList expected = {
        "All (*.gif *.png *.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.tif *.tiff *.heic *.heif *.avif *.webp *.jxl)",
        "GIF Image (*.gif)",
        "Portable Network Graphics (*.png)",
        "JPEG Image File (*.jpg)",
        "JPEG Image File (*.jpeg)",
        "Bitmaps (*.bmp)",
        "Icons (*.ico)",
        "Enhanced Metafiles (*.emf)",
        "Metafiles (*.wmf)",
        "TIFF Images (*.tif)",
        "TIFF Images (*.tiff)",
        "HEIF Images (*.heic)",
        "HEIF Images (*.heif)",
        "AVIF Images (*.avif)",
        "WebP Images (*.webp)",
        "JPEG XL Images (*.jxl)",
    };
    EXPECT_EQ(openPictureFilters(), expected);
}

} // namespace
