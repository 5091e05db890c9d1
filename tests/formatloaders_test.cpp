// HEIC, AVIF, WebP and JPEG XL pictures made by each format's own encoder, loaded as base and as
// overlay, against the pixels that format's own decoder gives; alpha, orientation, animations,
// damaged files, the size policy from the header, and recognition by content.

#include "compositing/pictureloader.h"
#include "support/colourreference.h"
#include "support/programrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

struct Format {
    const char *name;
    const char *extension;
    QStringList encode;      // the encoder's command, with {in} and {out}
    QStringList decode;      // the reference decoder's command, to PNG
};

const QList<Format> &formats()
{
    static const QList<Format> list = {
        {"WebP", "webp", {"cwebp", "-quiet", "-q", "80", "{in}", "-o", "{out}"}, {"dwebp", "-quiet", "{in}", "-o", "{out}"}},
        {"HEIC", "heic", {"heif-enc", "-q", "80", "{in}", "-o", "{out}"}, {"heif-convert", "{in}", "{out}"}},
        {"AVIF", "avif", {"avifenc", "-s", "8", "{in}", "{out}"}, {"avifdec", "{in}", "{out}"}},
        {"JPEG XL", "jxl", {"cjxl", "{in}", "{out}", "-q", "90"}, {"djxl", "{in}", "{out}"}},
    };
    return list;
}

void runTool(QStringList command, const QString &in, const QString &out)
{
    for (QString &word : command)
        word.replace(QLatin1String("{in}"), in).replace(QLatin1String("{out}"), out);
    const QString program = command.takeFirst();
    const ProgramRun run = runProgram(program, command);
    if (run.exitCode != 0 || !QFile::exists(out))
        throw std::runtime_error((program + QStringLiteral(" failed: ") + run.standardError).toStdString());
}

// A picture with smooth colours and sharp edges, different in every channel and direction.
QImage photo(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 255) / width, (y * 255) / height, ((x / 8 + y / 8) % 2) ? 220 : 40,
                                       alpha ? 255 - (x * 255) / width : 255));
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The same colours and alpha in every pixel, whatever colour space Qt's reader attached.
bool samePixels(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row) {
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    }
    return true;
}

std::string loadError(const QString &path)
{
    try {
        LoadPicture(path);
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return {};
}

class FormatLoaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char *tool : {"cwebp", "dwebp", "heif-enc", "heif-convert", "avifenc", "avifdec", "cjxl", "djxl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing (tools/setup installs it)";
        }
    }
    QString path(const QString &name) const { return folder.filePath(name); }

    // The picture in the format, and its own decoder's pixels.
    QString encoded(const Format &format, const QString &source, const QString &stem)
    {
        const QString out = path(stem + QLatin1Char('.') + QString::fromLatin1(format.extension));
        runTool(format.encode, source, out);
        return out;
    }
    QImage decodedByItsTool(const QStringList &decode, const QString &file)
    {
        const QString out = file + QStringLiteral(".reference.png");
        runTool(decode, file, out);
        return QImage(out);
    }

    QTemporaryDir folder;
};

} // namespace

// Each format as base and as overlay of zentrova-cli compose. At transparency 125 a pixel keeps its
// value exactly where base and overlay agree, so the result is the reference decoder's picture
// exactly when the format's pixels are.
TEST_F(FormatLoaders, EachFormatAsBaseAndOverlayMatchesItsOwnDecoder)
{
    const QString source = path(QStringLiteral("source.png"));
    writeTestImage(photo(96, 64, false), source);
    struct Reference {
        const char *format;
        const char *decoder;
        QStringList command;
        double allowedMean;
    };
    const QList<Reference> references = {
        {"WebP", "dwebp", formats()[0].decode, 0},
        {"HEIC", "heif-convert", formats()[1].decode, 0},
        {"AVIF", "avifdec", formats()[2].decode, 0},
        // libheif turns YUV into RGB with its own rounding: a fraction of a level from libavif's.
        {"AVIF", "heif-convert", {"heif-convert", "{in}", "{out}"}, 1},
        {"JPEG XL", "djxl", formats()[3].decode, 0},
    };
    std::printf("%-8s %-13s %-22s %-22s\n", "format", "decoder", "as base: mean / max", "as overlay: mean / max");
    for (const Reference &reference : references) {
        const Format *format = nullptr;
        for (const Format &candidate : formats())
            if (qstrcmp(candidate.name, reference.format) == 0)
                format = &candidate;
        const QString file = encoded(*format, source, QStringLiteral("photo"));
        const QImage expected = decodedByItsTool(reference.command, file);
        const QString referenceFile = path(QStringLiteral("%1-%2.png").arg(QLatin1String(format->extension), QLatin1String(reference.decoder)));
        ASSERT_TRUE(expected.save(referenceFile));

        PictureDifference asBase, asOverlay;
        for (const bool base : {true, false}) {
            const QString out = path(QStringLiteral("out %1 %2.png").arg(QLatin1String(format->extension)).arg(base));
            const ProgramRun run = runProgram(QStringLiteral(ZENTROVA_CLI),
                                              {QStringLiteral("compose"), base ? file : referenceFile, base ? referenceFile : file,
                                               QStringLiteral("-o"), out, QStringLiteral("--transparency"), QStringLiteral("125")});
            ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
            (base ? asBase : asOverlay) = differenceOf(QImage(out), expected);
        }
        // The loader itself, as the window loads it.
        const PictureDifference loaded = differenceOf(LoadPicture(file), expected);
        std::printf("%-8s %-13s %6.3f / %-13d %6.3f / %d\n", reference.format, reference.decoder, asBase.mean, asBase.largest,
                    asOverlay.mean, asOverlay.largest);
        EXPECT_LE(asBase.mean, reference.allowedMean) << reference.format << " against " << reference.decoder;
        EXPECT_LE(asOverlay.mean, reference.allowedMean) << reference.format << " against " << reference.decoder;
        EXPECT_LE(loaded.mean, reference.allowedMean) << reference.format << " against " << reference.decoder;
        if (reference.allowedMean == 0) {
            EXPECT_EQ(asBase.largest, 0) << reference.format;
            EXPECT_EQ(asOverlay.largest, 0) << reference.format;
        }
    }
}

TEST_F(FormatLoaders, AlphaComesThroughAsItsOwnDecoderGivesIt)
{
    const QString source = path(QStringLiteral("alpha.png"));
    writeTestImage(photo(64, 48, true), source);
    for (const Format &format : formats()) {
        const QString file = encoded(format, source, QStringLiteral("alpha"));
        const QImage expected = decodedByItsTool(format.decode, file).convertToFormat(QImage::Format_ARGB32);
        const QImage loaded = LoadPicture(file);
        ASSERT_TRUE(loaded.hasAlphaChannel()) << format.name;
        EXPECT_TRUE(samePixels(loaded, expected)) << format.name;
    }
}

TEST_F(FormatLoaders, PicturesAreTurnedUpright)
{
    const QString source = path(QStringLiteral("turn.png"));
    writeTestImage(photo(40, 24, false), source);

    // AVIF's irot (a quarter turn anticlockwise) and imir (top and bottom exchanged) boxes:
    // avifdec gives the picture as stored, heif-convert applies them.
    const QString avif = path(QStringLiteral("turned.avif"));
    runTool({QStringLiteral("avifenc"), QStringLiteral("--irot"), QStringLiteral("1"), QStringLiteral("--imir"), QStringLiteral("0"),
             QStringLiteral("{in}"), QStringLiteral("{out}")},
            source, avif);
    const QImage avifStored = decodedByItsTool(formats()[2].decode, avif);
    const QImage avifExpected = avifStored.transformed(QTransform().rotate(-90)).mirrored(false, true);
    ASSERT_EQ(avifExpected.size(), QSize(24, 40));
    EXPECT_TRUE(samePixels(LoadPicture(avif), avifExpected));
    EXPECT_EQ(decodedByItsTool({QStringLiteral("heif-convert"), QStringLiteral("{in}"), QStringLiteral("{out}")}, avif).size(),
              avifExpected.size());

    // A WebP's EXIF orientation 6: the stored picture is shown a quarter turn clockwise.
    const QString webp = encoded(formats()[0], source, QStringLiteral("plain"));
    QByteArray exif("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    writeAll(path(QStringLiteral("exif.bin")), exif);
    const QString tagged = path(QStringLiteral("tagged.webp"));
    const ProgramRun mux = runProgram(QStringLiteral("webpmux"), {QStringLiteral("-set"), QStringLiteral("exif"), path(QStringLiteral("exif.bin")),
                                                                   webp, QStringLiteral("-o"), tagged});
    ASSERT_EQ(mux.exitCode, 0) << mux.standardError.toStdString();
    const QImage stored = decodedByItsTool(formats()[0].decode, webp).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(samePixels(LoadPicture(tagged), stored.transformed(QTransform().rotate(90))));
}

TEST_F(FormatLoaders, AnAnimationGivesItsFirstFrame)
{
    const QString first = path(QStringLiteral("first.png"));
    const QString second = path(QStringLiteral("second.png"));
    writeTestImage(photo(32, 32, false), first);
    writeTestImage(photo(32, 32, false).mirrored(true, true), second);
    const QString animation = path(QStringLiteral("animation.webp"));
    const ProgramRun run = runProgram(QStringLiteral("img2webp"), {QStringLiteral("-lossless"), first, second, QStringLiteral("-o"), animation});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(samePixels(LoadPicture(animation), QImage(first)));
}

// Cut short, cut to a header, or with its middle overwritten: refused (or read) with one short
// line from zentrova-cli, and nothing from the libraries on standard error.
TEST_F(FormatLoaders, DamagedFilesGetOneShortLine)
{
    const QString source = path(QStringLiteral("whole.png"));
    writeTestImage(photo(96, 64, false), source);
    for (const Format &format : formats()) {
        const QByteArray whole = readAll(encoded(format, source, QStringLiteral("whole")));
        QByteArray scrambled = whole;
        for (qsizetype i = whole.size() / 3; i < whole.size() / 3 + 64 && i < whole.size(); ++i)
            scrambled[i] = char(i * 37);
        const QList<QPair<const char *, QByteArray>> damages = {
            {"half", whole.left(whole.size() / 2)}, {"header", whole.left(40)}, {"scrambled", scrambled}};
        for (const auto &[damage, bytes] : damages) {
            const QString file = path(QStringLiteral("%1 %2.%3").arg(QLatin1String(damage), QLatin1String(format.name), QLatin1String(format.extension)));
            writeAll(file, bytes);
            const ProgramRun run = runProgram(QStringLiteral(ZENTROVA_CLI), {QStringLiteral("compose"), file, source, QStringLiteral("-o"),
                                                                              path(QStringLiteral("out.png"))});
            const QStringList lines = run.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (run.exitCode == 0) {
                EXPECT_TRUE(lines.isEmpty()) << format.name << " " << damage << ": " << run.standardError.toStdString();
                continue;
            }
            EXPECT_EQ(run.exitCode, 1) << format.name << " " << damage;
            ASSERT_EQ(lines.size(), 1) << format.name << " " << damage << ": " << run.standardError.toStdString();
            EXPECT_TRUE(lines.first().startsWith(QStringLiteral("zentrova-cli: Cannot load the picture"))) << lines.first().toStdString();
            EXPECT_LT(lines.first().size(), 300) << lines.first().toStdString();
        }
    }
}

// A header that claims more pixels than the size policy allows is refused before any pixel is
// decoded, with the size it claims.
TEST_F(FormatLoaders, TheSizePolicyHoldsFromTheHeader)
{
    // WebP lossless: 14 bits each for width - 1 and height - 1 after the signature byte.
    QByteArray webp("RIFF\0\0\0\0WEBPVP8L\0\0\0\0\x2f", 21);
    const quint32 sides = (16383u) | (16383u << 14);
    webp.append(char(sides & 0xff)).append(char((sides >> 8) & 0xff)).append(char((sides >> 16) & 0xff)).append(char(sides >> 24));
    webp.append(QByteArray(64, '\0'));
    qToLittleEndian<quint32>(quint32(webp.size() - 8), webp.data() + 4);
    qToLittleEndian<quint32>(quint32(webp.size() - 20), webp.data() + 16);
    writeAll(path(QStringLiteral("huge.webp")), webp);
    EXPECT_NE(loadError(path(QStringLiteral("huge.webp"))).find("16384 \u00d7 16384 pixels"), std::string::npos)
        << loadError(path(QStringLiteral("huge.webp")));

    // HEIC with its image spatial extents (ispe) saying 20000 × 20000.
    const QString source = path(QStringLiteral("small.png"));
    writeTestImage(photo(64, 64, false), source);
    QByteArray heic = readAll(encoded(formats()[1], source, QStringLiteral("small")));
    qsizetype at = 0;
    int patched = 0;
    while ((at = heic.indexOf("ispe", at)) >= 0) {
        qToBigEndian<quint32>(20000, heic.data() + at + 8);
        qToBigEndian<quint32>(20000, heic.data() + at + 12);
        at += 4;
        ++patched;
    }
    ASSERT_GT(patched, 0);
    writeAll(path(QStringLiteral("huge.heic")), heic);
    EXPECT_NE(loadError(path(QStringLiteral("huge.heic"))).find("20000 \u00d7 20000 pixels"), std::string::npos)
        << loadError(path(QStringLiteral("huge.heic")));

    // A JPEG XL codestream whose size header says 20000 × 20000 (30-bit sides), default metadata.
    QByteArray jxl("\xff\x0a", 2);
    int count = 0;
    const auto put = [&](quint32 value, int width) {
        for (int i = 0; i < width; ++i, ++count) {
            if (count % 8 == 0)
                jxl.append('\0');
            if ((value >> i) & 1)
                jxl[jxl.size() - 1] = char(jxl.back() | (1 << (count % 8)));
        }
    };
    put(0, 1);        // not a multiple of 8
    put(3, 2);        // height: 30 bits follow
    put(19999, 30);
    put(0, 3);        // no aspect ratio: the width follows
    put(3, 2);
    put(19999, 30);
    put(1, 1);        // all_default metadata
    jxl.append(QByteArray(64, '\0'));
    writeAll(path(QStringLiteral("huge.jxl")), jxl);
    EXPECT_NE(loadError(path(QStringLiteral("huge.jxl"))).find("20000 \u00d7 20000 pixels"), std::string::npos)
        << loadError(path(QStringLiteral("huge.jxl")));
}

TEST_F(FormatLoaders, NewFormatsAreKnownByContentWhateverTheirName)
{
    const QString source = path(QStringLiteral("content.png"));
    writeTestImage(photo(32, 16, false), source);
    for (const Format &format : formats()) {
        const QString file = encoded(format, source, QStringLiteral("content"));
        const QImage expected = LoadPicture(file);
        for (const QString &name : {QStringLiteral("saved from the web.jpg"), QStringLiteral("no extension"), QStringLiteral("other.png")}) {
            QFile::remove(path(name));
            ASSERT_TRUE(QFile::copy(file, path(name)));
            EXPECT_EQ(LoadPicture(path(name)), expected) << format.name << " as " << name.toStdString();
        }
    }
    // A file named as one of them that is none of them says so.
    writeTestImage(photo(8, 8, false), path(QStringLiteral("inside.png")));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("inside.png")), path(QStringLiteral("png inside.webp"))));
    EXPECT_NE(loadError(path(QStringLiteral("png inside.webp"))).find("it is not a WEBP file"), std::string::npos);

    const QString filters = openPictureFilters().join(QLatin1Char(' '));
    for (const char *extension : {"*.heic", "*.heif", "*.avif", "*.webp", "*.jxl"})
        EXPECT_TRUE(filters.contains(QLatin1String(extension))) << extension;
}
