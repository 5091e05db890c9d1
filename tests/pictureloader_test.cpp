#include "compositing/pictureloader.h"

#include "support/gifwriter.h"
#include "support/metafilewriter.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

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

bool samePixels(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

class PictureLoaderTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(PictureLoaderTest, EveryKnownExtensionLoadsInAnyCase)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> write;
        bool exact;
    };
    const QImage image = sample();
    const auto qtWriter = [&](const char *format) {
        return [&image, format](const QString &p) {
            if (!image.save(p, format))
                throw std::runtime_error("could not write test image");
        };
    };
    const auto gif = [&](const QString &p) { writeBytes(makeTestGif(image), p); };
    const Case cases[] = {
        {"a.gif", gif, true},          {"A.GIF", gif, true},
        {"a.png", qtWriter("png"), true}, {"PICTURE.PNG", qtWriter("png"), true},
        {"a.jpg", qtWriter("jpeg"), false}, {"a.JPEG", qtWriter("jpeg"), false},
        {"a.bmp", qtWriter("bmp"), true}, {"a.Bmp", qtWriter("bmp"), true},
        {"a.ico", qtWriter("ico"), true}, {"a.ICO", qtWriter("ico"), true},
        {"a.tif", qtWriter("tiff"), true}, {"a.TIFF", qtWriter("tiff"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        c.write(file);
        const QImage loaded = LoadPicture(file);
        ASSERT_EQ(loaded.size(), image.size());
        if (c.exact) {
            EXPECT_TRUE(samePixels(loaded, image));
        }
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
        {path("missing.webp"), "Unknown picture file extension (.webp)"},
        {path("noextension"), "Unknown picture file extension (.)"},
        {path("folder"), "Unknown picture file extension (.)"},
        {path("folder.png"), "Unknown picture file extension (.)"},
        {path("folder.png") + "/", "Unknown picture file extension (.)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loadError(c.file), c.message) << c.file.toStdString();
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

TEST(OpenPictureFilters, AllFirstThenOneEntryPerExtension)
{
    const QStringList expected = {
        "All (*.gif *.png *.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.tif *.tiff)",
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
    };
    EXPECT_EQ(openPictureFilters(), expected);
}

} // namespace
