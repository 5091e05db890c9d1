// Pictures with colour profiles through zentrova-cli: the blend in the base's colours, exports that
// carry its profile, grey and CMYK pictures in sRGB, video frames in sRGB; every expectation is
// Little CMS's own conversion of the input, and the profiles are read back with each format's library.

#include "support/colourreference.h"
#include "support/mediaprobe.h"
#include "support/programrun.h"
#include "support/testfiles.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Saturated, smooth colours: where the profiles differ most.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, 255 - (x * 127) / width - (y * 127) / height));
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ColourManagement : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const QString &name) const { return folder.filePath(name); }

    // zentrova-cli compose; fails the test when it does not succeed.
    void compose(const QString &base, const QString &overlay, const QString &out, const QStringList &options = {})
    {
        const ProgramRun run = runProgram(QStringLiteral(ZENTROVA_CLI),
                                          QStringList{QStringLiteral("compose"), base, overlay, QStringLiteral("-o"), out} + options);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    }

    QTemporaryDir folder;
};

} // namespace

// A tagged picture blended with itself keeps its pixels; each export carries its profile, and read
// back with it shows what Little CMS makes of the input.
TEST_F(ColourManagement, TaggedPicturesKeepTheirColoursInEveryExport)
{
    struct Profile {
        const char *name;
        QByteArray icc;
    };
    const QList<Profile> profiles = {{"Adobe RGB", adobeRgbProfile()}, {"Display P3", displayP3Profile()}, {"ProPhoto", proPhotoProfile()}};
    struct Output {
        const char *extension;
        QStringList options;
        double allowedMean;
    };
    // A JPEG export is a second lossy encoding, which alone takes most of the level allowed.
    const QList<Output> outputs = {{"png", {}, 1}, {"tif", {}, 1}, {"webp", {QStringLiteral("--quality"), QStringLiteral("100")}, 1},
                                   {"jpg", {}, 1}};
    std::printf("%-11s %-6s %-8s %s\n", "profile", "export", "mean", "max (levels, in sRGB, against Little CMS)");
    for (const Profile &profile : profiles) {
        const QString input = path(QStringLiteral("%1.jpg").arg(QLatin1String(profile.name)));
        writeTaggedJpeg(photo(96, 64), profile.icc, input);
        const QImage expected = referenceToSrgb(QImage(input), profile.icc);
        for (const Output &output : outputs) {
            const QString out = path(QStringLiteral("%1 out.%2").arg(QLatin1String(profile.name), QLatin1String(output.extension)));
            compose(input, input, out, output.options);
            const QByteArray carried = profileInFile(out);
            EXPECT_EQ(carried, profile.icc) << profile.name << " in " << output.extension;
            const PictureDifference difference = differenceOf(referenceToSrgb(QImage(out), carried), expected);
            std::printf("%-11s %-6s %-8.3f %d\n", profile.name, output.extension, difference.mean, difference.largest);
            EXPECT_LE(difference.mean, output.allowedMean) << profile.name << " in " << output.extension;
        }
        // Without a profile of their own, BMP files get sRGB pixels.
        const QString bmp = path(QStringLiteral("%1 out.bmp").arg(QLatin1String(profile.name)));
        compose(input, input, bmp);
        EXPECT_LE(differenceOf(QImage(bmp), expected).mean, 1) << profile.name << " in bmp";
    }
}

// Grey and CMYK pictures with their own profiles come out in sRGB, untagged.
TEST_F(ColourManagement, GreyAndCmykPicturesComeOutInSrgb)
{
    const QByteArray cmyk = cmykProfile();
    const QString cmykFile = path(QStringLiteral("print.jpg"));
    writeCmykJpeg(referenceSrgbToCmyk(photo(96, 64), cmyk), 96, 64, cmyk, cmykFile);
    int width = 0, height = 0;
    const QByteArray inks = cmykSamplesOf(cmykFile, &width, &height);

    QImage grey(96, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar((x * 255) / grey.width());
    const QString greyFile = path(QStringLiteral("grey.jpg"));
    writeGreyJpeg(grey, greyProfile(), greyFile);

    const QList<QPair<QString, QImage>> cases = {
        {cmykFile, referenceCmykToSrgb(inks, width, height, cmyk)},
        {greyFile, referenceGreyToSrgb(QImage(greyFile).convertToFormat(QImage::Format_Grayscale8), greyProfile())},
    };
    for (const auto &[input, expected] : cases) {
        const QString out = input + QStringLiteral(".png");
        compose(input, input, out);
        EXPECT_TRUE(profileInFile(out).isEmpty()) << input.toStdString();
        const PictureDifference difference = differenceOf(QImage(out), expected);
        std::printf("%-10s mean %.3f, max %d\n", qPrintable(QFileInfo(input).fileName()), difference.mean, difference.largest);
        EXPECT_LE(difference.mean, 1) << input.toStdString();
    }
}

// The overlay is converted into the base's colours before the blend; at transparency 0 the result
// is the overlay in the base's colours.
TEST_F(ColourManagement, TheOverlayIsConvertedIntoTheBasesColours)
{
    const QString srgbBase = path(QStringLiteral("base.png"));
    writeTestImage(photo(64, 48), srgbBase);
    const QString adobeOverlay = path(QStringLiteral("overlay adobe.png"));
    writeTaggedPng(photo(64, 48).mirrored(true, false), adobeRgbProfile(), adobeOverlay);

    const QString out = path(QStringLiteral("into srgb.png"));
    compose(srgbBase, adobeOverlay, out, {QStringLiteral("--transparency"), QStringLiteral("0")});
    EXPECT_TRUE(profileInFile(out).isEmpty());
    EXPECT_LE(differenceOf(QImage(out), referenceToSrgb(QImage(adobeOverlay), adobeRgbProfile())).mean, 1);

    // Into a Display P3 base: the result carries P3 and shows the sRGB overlay's colours.
    const QString p3Base = path(QStringLiteral("base p3.png"));
    writeTaggedPng(photo(64, 48), displayP3Profile(), p3Base);
    const QString p3Out = path(QStringLiteral("into p3.png"));
    compose(p3Base, srgbBase, p3Out, {QStringLiteral("--transparency"), QStringLiteral("0")});
    EXPECT_EQ(profileInFile(p3Out), displayP3Profile());
    EXPECT_LE(differenceOf(referenceToSrgb(QImage(p3Out), displayP3Profile()), QImage(srgbBase)).mean, 1);
}

// A profile that is sRGB under another name changes nothing: the files are byte for byte those
// of untagged pictures.
TEST_F(ColourManagement, AnSrgbProfileChangesNothing)
{
    const QString plain = path(QStringLiteral("plain.png"));
    const QString tagged = path(QStringLiteral("tagged.png"));
    writeTaggedPng(photo(64, 48), {}, plain);
    writeTaggedPng(photo(64, 48), srgbProfile(), tagged);
    const QString overlay = path(QStringLiteral("overlay.png"));
    writeTestImage(photo(40, 30).mirrored(true, true), overlay);
    for (const char *extension : {"png", "jpg", "tif", "bmp", "webp"}) {
        const QString fromPlain = path(QStringLiteral("from plain.%1").arg(QLatin1String(extension)));
        const QString fromTagged = path(QStringLiteral("from tagged.%1").arg(QLatin1String(extension)));
        compose(plain, overlay, fromPlain, {QStringLiteral("--x"), QStringLiteral("20")});
        compose(tagged, overlay, fromTagged, {QStringLiteral("--x"), QStringLiteral("20")});
        EXPECT_EQ(readAll(fromPlain), readAll(fromTagged)) << extension;
    }
}

// An AVIF that names Display P3 by its colour code points (nclx) is shown in P3's colours.
TEST_F(ColourManagement, NclxColoursBecomeAProfile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("avifenc")).isEmpty())
        GTEST_SKIP() << "avifenc is missing (tools/setup installs it)";
    const QString source = path(QStringLiteral("p3 source.png"));
    writeTestImage(photo(64, 48), source);
    const QString avif = path(QStringLiteral("p3.avif"));
    ASSERT_EQ(runProgram(QStringLiteral("avifenc"), {QStringLiteral("-l"), QStringLiteral("--cicp"), QStringLiteral("12/13/0"), source, avif}).exitCode, 0);
    const QString raw = path(QStringLiteral("raw.png"));
    ASSERT_EQ(runProgram(QStringLiteral("avifdec"), {avif, raw}).exitCode, 0);
    const QString out = path(QStringLiteral("p3 out.png"));
    compose(avif, avif, out);
    const QByteArray carried = profileInFile(out);
    ASSERT_FALSE(carried.isEmpty());
    EXPECT_LE(differenceOf(referenceToSrgb(QImage(out), carried), referenceToSrgb(QImage(raw), displayP3Profile())).mean, 1);
}

// Video frames are sRGB whatever the base's colours, as players show them.
TEST_F(ColourManagement, VideoFramesAreConvertedToSrgb)
{
    QImage flat(64, 64, QImage::Format_RGB32);
    flat.fill(qRgb(200, 100, 50));
    const QString base = path(QStringLiteral("flat p3.png"));
    writeTaggedPng(flat, displayP3Profile(), base);
    const QString video = path(QStringLiteral("fade.mp4"));
    const ProgramRun run = runProgram(QStringLiteral(ZENTROVA_CLI), {QStringLiteral("video"), base, base, QStringLiteral("-o"), video,
                                                                     QStringLiteral("--transparency"), QStringLiteral("249")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QImage frame = lastVideoFrame(video);
    const QImage expected = referenceToSrgb(flat, displayP3Profile());
    EXPECT_LE(differenceOf(frame, expected).mean, 3);
    // Far from the numbers as they stand in the file.
    EXPECT_GT(differenceOf(frame, flat).mean, 6);
}
