// zentrova-cli run as a separate process: its answers to --help and --version, its exit statuses,
// its messages, the videos it makes (also two at once), and what a Ctrl-C leaves behind.

#include "buildconfig.h"
#include "compositing/nearestinteger.h"
#include "compositing/previewcomposer.h"
#include "platform/consoleprocess.h"
#include "support/mediaprobe.h"
#include "support/programrun.h"
#include "support/qtprinters.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

const QString cliProgram = QStringLiteral(ZENTROVA_CLI);

// Seconds per frame in the video; one frame of the 25-per-second output is the tolerance.
constexpr double frameSeconds = 0.05;
constexpr double tolerance = 0.04;

QImage solid(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

class ZentrovaCli : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeTestImage(solid(64, 48, QColor(200, 40, 40)), path("base.png"));
        writeTestImage(solid(64, 48, QColor(30, 60, 220)), path("overlay.png"));
    }

    QString path(const QString &name) const { return root.filePath(name); }
    QString path(const char *name) const { return path(QString::fromUtf8(name)); }

    ProgramRun cli(const QStringList &arguments) const { return runProgram(cliProgram, arguments, root.path()); }

    // An environment whose search path finds a stand-in encoder, made from script, before ffmpeg.
    QProcessEnvironment withStandInEncoder(const QByteArray &script) const
    {
        QDir(root.path()).mkdir(QStringLiteral("encoder"));
        QFile encoder(path("encoder/ffmpeg"));
        EXPECT_TRUE(encoder.open(QIODevice::WriteOnly));
        encoder.write(script);
        encoder.close();
        encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), path("encoder") + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        return environment;
    }

    void writeFile(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // Working folders and temporary files the program left beside its outputs.
    QStringList workingFolders() const
    {
        return QDir(root.path()).entryList({QStringLiteral("*.zentrova-tmp-*")},
                                           QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root;
};

TEST_F(ZentrovaCli, VersionAndHelp)
{
    const ProgramRun version = cli({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput, QStringLiteral("%1 - %2 %3.%4\n")
                                          .arg(QString::fromUtf8(BuildConfig::CompanyName), QString::fromUtf8(BuildConfig::ProductName))
                                          .arg(BuildConfig::VersionMajor)
                                          .arg(BuildConfig::VersionMinor));

    const ProgramRun help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.standardOutput.startsWith(QStringLiteral("Usage: zentrova-cli compose BASE OVERLAY -o OUT [OPTION]...\n")))
        << help.standardOutput.toStdString();
    EXPECT_TRUE(help.standardError.isEmpty());
}

TEST_F(ZentrovaCli, UsageErrorsExitWithTwoAndWriteNothing)
{
    const QString out = path("out.png");
    const struct {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{}, "no command given"},
        {{QStringLiteral("compose"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), out, QStringLiteral("--zoom"),
          QStringLiteral("2000")},
         "--zoom takes a whole number from 1 to 1000, not \"2000\""},
        {{QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), out, QStringLiteral("--x"),
          QStringLiteral("4.5")},
         "--x takes a whole number from 0 to 99, not \"4.5\""},
    };
    for (const auto &usage : cases) {
        const ProgramRun run = cli(usage.arguments);
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 2) << usage.message;
        EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("zentrova-cli: ") + QString::fromUtf8(usage.message)))
            << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("--help")));
        EXPECT_TRUE(run.standardOutput.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ZentrovaCli, FailuresExitWithOneAndNameTheFile)
{
    QFile damaged(path("damaged.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x89PNG\r\n\x1a\n this is not the rest of a picture");
    damaged.close();
    writeTestImage(solid(40, 40, Qt::green), path("small.png"));
    writeTestImage(solid(40, 1, Qt::green), path("line.png"));
    writeTestImage(solid(1, 40, Qt::green), path("column.png"));

    const QString out = path("out.png");
    const QString video = path("out.mp4");
    const QString animation = path("out.gif");
    const struct {
        QStringList arguments;
        QString named;         // the file the message must name
        QString messageStart;  // and how it begins
    } cases[] = {
        {{QStringLiteral("compose"), path("damaged.png"), path("overlay.png"), QStringLiteral("-o"), out}, path("damaged.png"),
         "Cannot load the picture"},
        {{QStringLiteral("video"), path("base.png"), path("damaged.png"), QStringLiteral("-o"), video}, path("damaged.png"),
         "Cannot load the picture"},
        {{QStringLiteral("compose"), path("base.png"), path("overlay.xcf"), QStringLiteral("-o"), out}, path("overlay.xcf"),
         QLatin1Char('"') + path("overlay.xcf") + QStringLiteral("\": Unknown picture file extension (.xcf)")},
        {{QStringLiteral("compose"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), path("missing/out.png")},
         path("missing/out.png"), "Cannot save the picture"},
        {{QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), path("missing/out.mp4")},
         path("missing/out.mp4"), "Cannot write the video"},
        // An animation's encoder starts while the pictures load; it is stopped, and a picture's
        // fault is still said before the output's.
        {{QStringLiteral("video"), path("base.png"), path("damaged.png"), QStringLiteral("-o"), animation}, path("damaged.png"),
         "Cannot load the picture"},
        {{QStringLiteral("video"), path("base.png"), path("damaged.png"), QStringLiteral("-o"), path("missing/out.gif")},
         path("damaged.png"), "Cannot load the picture"},
        {{QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), path("missing/out.gif")},
         path("missing/out.gif"), "Cannot write the video"},
        // Not one column of overlap: an empty preview is no file.
        {{QStringLiteral("compose"), path("small.png"), path("overlay.png"), QStringLiteral("-o"), out, QStringLiteral("--x"),
          QStringLiteral("99")},
         QString(), "There is no preview to export: the two pictures do not overlap"},
        {{QStringLiteral("video"), path("small.png"), path("overlay.png"), QStringLiteral("-o"), video, QStringLiteral("--y=99")},
         QString(), "There is no preview to export: the two pictures do not overlap"},
        // A row or column is no overlap: the message says which picture, or which zoom, leaves only that.
        {{QStringLiteral("compose"), path("line.png"), path("overlay.png"), QStringLiteral("-o"), out}, QString(),
         "There is no preview to export: the base picture is only 40 \u00d7 1 pixels, and the two pictures must overlap by at "
         "least 2 \u00d7 2 pixels\n"},
        {{QStringLiteral("video"), path("overlay.png"), path("column.png"), QStringLiteral("-o"), video}, QString(),
         "There is no preview to export: the overlay picture is only 1 \u00d7 40 pixels, and the two pictures must overlap by at "
         "least 2 \u00d7 2 pixels\n"},
        {{QStringLiteral("compose"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), out, QStringLiteral("--zoom=2")},
         QString(), "There is no preview to export: at zoom 2 % the overlay is only 1 \u00d7 1 pixels, and the two pictures must "
                    "overlap by at least 2 \u00d7 2 pixels\n"},
        // 99 % of 64 columns is column 63, the last one.
        {{QStringLiteral("compose"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), out, QStringLiteral("--x=99")},
         QString(), "There is no preview to export: the two pictures overlap by only 1 \u00d7 48 pixels at these settings, and they "
                    "must overlap by at least 2 \u00d7 2 pixels\n"},
    };
    for (const auto &failure : cases) {
        const ProgramRun run = cli(failure.arguments);
        EXPECT_TRUE(run.exitedNormally);
        EXPECT_EQ(run.exitCode, 1) << failure.messageStart.toStdString();
        // libpng reports a damaged file on standard error by itself, before our own line.
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("zentrova-cli: ") + failure.messageStart)) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.endsWith(QLatin1Char('\n')));
        EXPECT_TRUE(run.standardError.contains(failure.named)) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(video));
    EXPECT_FALSE(QFile::exists(animation));
    EXPECT_TRUE(workingFolders().isEmpty());
}

// Noise compresses badly, so every format's file is far larger than the write limit below.
QImage noise(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    }
    return picture;
}

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ZentrovaCli, WritesThatFailPartWayKeepTheOldFileAndSayWhy)
{
    writeTestImage(noise(300, 300), path("noise.png"));
    constexpr qint64 writeLimit = 40 * 1024;
    for (const char *extension : {"png", "jpg", "tif", "bmp"}) {
        const QString target = path("keep.") + QString::fromLatin1(extension);
        const QByteArray before = "a good file that must survive";
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(before);
        old.close();
        const QStringList filesBefore = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);

        const ProgramRun run = runProgramWithFileLimit(
            cliProgram, {QStringLiteral("compose"), path("noise.png"), path("noise.png"), QStringLiteral("-o"), target},
            root.path(), writeLimit);
        EXPECT_TRUE(run.exitedNormally) << extension;
        EXPECT_EQ(run.exitCode, 1) << extension;
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("Cannot save the picture \"%1\"").arg(target)))
            << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("File too large"))) << run.standardError.toStdString();
        // Our one line only: no encoder library speaks for itself on the terminal.
        EXPECT_EQ(run.standardError.count(QLatin1Char('\n')), 1) << run.standardError.toStdString();
        EXPECT_EQ(contents(target), before) << extension;
        EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), filesBefore) << extension;
    }
}

// The decoding helper answers in memory files, which count against a file-size limit (ulimit -f) as
// files do. A picture larger than the limit comes back through the helper's socket instead: it
// loads whole (an overlay whose transparency is kept) and composes as it does without the limit.
TEST_F(ZentrovaCli, PicturesLargerThanTheFileSizeLimitLoadAllTheSame)
{
    writeTestImage(solid(200, 150, QColor(200, 40, 40)), path("base.png"));
    QImage overlay(200, 150, QImage::Format_ARGB32);
    overlay.fill(QColor(30, 60, 220, 128));
    writeTestImage(overlay, path("half.png"));
    const QStringList arguments = {QStringLiteral("compose"), path("base.png"), path("half.png"), QStringLiteral("--keep-alpha"),
                                   QStringLiteral("-o")};
    const ProgramRun unlimited = runProgram(cliProgram, arguments + QStringList{path("unlimited.png")}, root.path());
    ASSERT_EQ(unlimited.exitCode, 0) << unlimited.standardError.toStdString();
    // Each picture takes 120 000 bytes of memory; what is written is far below the limit.
    const ProgramRun limited = runProgramWithFileLimit(cliProgram, arguments + QStringList{path("limited.png")}, root.path(), 16 * 1024);
    EXPECT_TRUE(limited.exitedNormally);
    ASSERT_EQ(limited.exitCode, 0) << limited.standardError.toStdString();
    EXPECT_TRUE(limited.standardError.isEmpty()) << limited.standardError.toStdString();
    EXPECT_EQ(contents(path("limited.png")), contents(path("unlimited.png")));
}

// ffmpeg exits with 0 when only the last writes of its own output fail ("Error writing trailer"):
// the frames fit under the limit, the video does not. A WebM cut short so is refused too: the
// prober finds it ends before its own header says it does; so is an animated WebP, read back by
// libwebp.
TEST_F(ZentrovaCli, VideoCutShortByAWriteLimitKeepsTheOldVideo)
{
    writeTestImage(noise(64, 64), path("noise.png"));
    for (const char *name : {"keep.mp4", "keep.webm", "keep.webp"}) {
        SCOPED_TRACE(name);
        const QString video = path(name);
        writeFile(QString::fromLatin1(name), "the video from before");
        const ProgramRun run = runProgramWithFileLimit(
            cliProgram,
            {QStringLiteral("video"), path("noise.png"), path("overlay.png"), QStringLiteral("-o"), video,
             QStringLiteral("--transparency"), QStringLiteral("0")},
            root.path(), 10 * 1024);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("Cannot write the video \"%1\"").arg(video)))
            << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(QStringLiteral("File too large"))) << run.standardError.toStdString();
        EXPECT_EQ(contents(video), QByteArray("the video from before"));
        EXPECT_TRUE(workingFolders().isEmpty()) << workingFolders().join(u' ').toStdString();
    }
}

// The real encoder, given only the first 40 of the frames streamed to it (the rest taken and
// dropped on the way), makes a sound WebM that the prober reads without a word and exits with
// success. Only counting its frames shows that most of the fade is missing.
TEST_F(ZentrovaCli, AVideoShortOfFramesIsRefused)
{
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(encoder.isEmpty());
    // The frames come as a YUV4MPEG2 stream: its header, then each 64 × 48 frame in YUV 4:2:0
    // after its own marker.
    constexpr int headerBytes = sizeof "YUV4MPEG2 W64 H48\n" - 1;
    constexpr int frameBytes = sizeof "FRAME\n" - 1 + 64 * 48 * 3 / 2;
    const QProcessEnvironment environment = withStandInEncoder(
        QStringLiteral("#!/bin/sh\n{ head -c %1; cat > /dev/null; } | %2 \"$@\"\n")
            .arg(headerBytes + 40 * frameBytes)
            .arg(quoteForInterpreter(encoder))
            .toLocal8Bit());
    writeFile(QStringLiteral("fade.webm"), "the video from before");

    const ProgramRun run = runProgram(cliProgram, {QStringLiteral("video"), path("base.png"), path("overlay.png"),
                                                   QStringLiteral("-o"), path("fade.webm")},
                                      root.path(), environment);
    EXPECT_EQ(run.exitCode, 1);
    // 126 frames at 20 a second make 157 at the encoder's 25; 40 made 50.
    EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("zentrova-cli: Cannot write the video \"%1\": The encoder reported "
                                                            "success, but the video holds 50 of its 157 frames.")
                                                 .arg(path("fade.webm"))))
        << run.standardError.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("fade.webm")), QByteArray("the video from before"));
    EXPECT_TRUE(workingFolders().isEmpty()) << workingFolders().join(u' ').toStdString();
}

// The real encoder failing on its own: a name whose container it does not know, and one whose
// container cannot hold its video. The message gives its exit status and its last words.
TEST_F(ZentrovaCli, ARealEncoderFailureGivesItsStatusAndLastWords)
{
    const struct {
        const char *name;
        const char *lastWords;
    } cases[] = {
        {"fade.xyz", "Unable to find a suitable output format for"},
        {"fade.ogg", "Unsupported codec id in stream 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QString::fromLatin1(c.name), "the video from before");
        const ProgramRun run = cli({QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"),
                                    path(c.name), QStringLiteral("--transparency=245")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardError.startsWith(
            QStringLiteral("zentrova-cli: Cannot write the video \"%1\": The encoder failed with exit status 1.\nIts last words were:\n")
                .arg(path(c.name))))
            << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(QString::fromLatin1(c.lastWords))) << run.standardError.toStdString();
        EXPECT_EQ(readFile(QString::fromLatin1(c.name)), QByteArray("the video from before"));
        EXPECT_TRUE(workingFolders().isEmpty()) << workingFolders().join(u' ').toStdString();
    }
}

// An encoder that starts, writes part of the video, explains itself and gives up: the run fails
// with the encoder's last words, the older video of that name stays as it was, and no partial
// video or frame is left behind.
TEST_F(ZentrovaCli, FailingEncoderLeavesTheOldVideoAndQuotesItsLastLines)
{
    const QProcessEnvironment environment = withStandInEncoder(
        "#!/bin/sh\n"
        "for last in \"$@\"; do :; done\n"
        "printf 'half a video' > \"$last\"\n"
        "echo 'Stream mapping: frames -> mpeg4'\n"
        "echo 'Error writing the trailer: No space left on device' >&2\n"
        "echo 'Conversion failed!' >&2\n"
        "exit 1\n");
    writeFile(QStringLiteral("fade.mp4"), "the older video");

    const QString video = path("fade.mp4");
    const ProgramRun run = runProgram(cliProgram, {QStringLiteral("video"), path("base.png"), path("overlay.png"),
                                                   QStringLiteral("-o"), video, QStringLiteral("--transparency=245")},
                                      root.path(), environment);
    EXPECT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("zentrova-cli: Cannot write the video \"%1\"").arg(video)))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(QStringLiteral("Error writing the trailer: No space left on device\n"
                                                          "Conversion failed!")))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("fade.mp4")), QByteArray("the older video"));
    EXPECT_TRUE(workingFolders().isEmpty());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("base.png"), QStringLiteral("fade.mp4"), QStringLiteral("overlay.png")}));
}

TEST_F(ZentrovaCli, LoadFailuresGiveTheirReason)
{
    // The missing file is named with the system's reason, not as one its decoder could not read.
    const ProgramRun missing = cli({QStringLiteral("video"), path("base.png"), path("missing.png"), QStringLiteral("-o"), path("out.mp4")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.standardError,
              QStringLiteral("zentrova-cli: Cannot load the picture \"%1\": No such file or directory\n").arg(path("missing.png")));

    // A header declaring 100000 × 100000 pixels is refused as too large, whatever its decoder would say.
    writeTestImage(solid(4, 4, Qt::red), path("small.bmp"));
    QFile bmp(path("small.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadWrite));
    QByteArray bytes = bmp.readAll();
    qToLittleEndian<qint32>(100000, bytes.data() + 18);
    qToLittleEndian<qint32>(100000, bytes.data() + 22);
    bmp.seek(0);
    bmp.write(bytes);
    bmp.close();
    const ProgramRun huge = cli({QStringLiteral("compose"), path("small.bmp"), path("overlay.png"), QStringLiteral("-o"), path("out.png")});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_TRUE(huge.standardError.contains(QStringLiteral("too large: 100000 \u00d7 100000 pixels, the limit is")))
        << huge.standardError.toStdString();

    // libpng's complaint is the reason in our one line, not a line of its own before it.
    QFile damaged(path("damaged.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x89PNG\r\n\x1a\n this is not the rest of a picture");
    damaged.close();
    const ProgramRun broken = cli({QStringLiteral("compose"), path("damaged.png"), path("overlay.png"), QStringLiteral("-o"), path("out.png")});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.standardError.startsWith(QStringLiteral("zentrova-cli: Cannot load the picture \"%1\": the PNG decoder cannot read it (")
                                                    .arg(path("damaged.png"))))
        << broken.standardError.toStdString();
    EXPECT_EQ(broken.standardError.count(QLatin1Char('\n')), 1) << broken.standardError.toStdString();

    // A one-pixel grey TIFF with a private tag libtiff does not know: it warns about it on the
    // terminal by itself unless told not to; the picture loads all the same.
    QFile tiff(path("private-tag.tif"));
    ASSERT_TRUE(tiff.open(QIODevice::WriteOnly));
    tiff.write(QByteArray::fromHex("49492a000a00000080000a00000103000100000001000000010103000100000001000000020103000100000008000000"
                                   "030103000100000001000000060103000100000001000000110104000100000008000000150103000100000001000000"
                                   "160103000100000001000000170104000100000001000000e8fd0300010000000700000000000000"));
    tiff.close();
    const ProgramRun quiet = cli({QStringLiteral("compose"), path("private-tag.tif"), path("overlay.png"), QStringLiteral("-o"), path("out.png")});
    EXPECT_EQ(quiet.standardError, QStringLiteral("zentrova-cli: There is no preview to export: the base picture is only 1 \u00d7 1 "
                                                  "pixels, and the two pictures must overlap by at least 2 \u00d7 2 pixels\n"));
}

// Pictures that do not overlap are refused from their sizes before a pixel is decoded: a base
// cut short says nothing of its damage, whatever the output's kind.
TEST_F(ZentrovaCli, NoOverlapIsToldBeforeThePicturesAreRead)
{
    const QString whole = path("whole.jpg");
    ASSERT_TRUE(noise(320, 240).save(whole, "JPEG"));
    QByteArray bytes = contents(whole);
    bytes.truncate(bytes.size() / 2);
    QFile cut(path("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes);
    cut.close();
    writeTestImage(solid(1, 40, Qt::green), path("column.png"));
    for (const char *extension : {"bmp", "tif", "png"}) {
        const QString out = path(QStringLiteral("out.%1").arg(QLatin1String(extension)));
        const ProgramRun run = cli({QStringLiteral("compose"), path("cut.jpg"), path("column.png"), QStringLiteral("-o"), out});
        EXPECT_EQ(run.exitCode, 1) << extension;
        EXPECT_EQ(run.standardError, QStringLiteral("zentrova-cli: There is no preview to export: the overlay picture is only 1 \u00d7 "
                                                    "40 pixels, and the two pictures must overlap by at least 2 \u00d7 2 pixels\n"))
            << extension;
        EXPECT_FALSE(QFile::exists(out)) << extension;
    }
}

// A picture file cut short loads all the same, the rest grey or black, with one warning line that
// names it and says how many rows are real; the run goes on and succeeds. A video says it once,
// not once a frame.
TEST_F(ZentrovaCli, DamagedPicturesLoadWithOneWarningEach)
{
    QImage photo(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    writeTestImage(photo, path("photo.jpg"));
    writeTestImage(photo, path("photo.bmp"));
    const QByteArray jpeg = readFile(QStringLiteral("photo.jpg"));
    writeFile(QStringLiteral("cut photo.jpg"), jpeg.left(jpeg.size() * 4 / 5));
    // 54 bytes of headers, then rows of 64 × 3 bytes from the bottom: 20 whole ones and a part.
    writeFile(QStringLiteral("cut.bmp"), readFile(QStringLiteral("photo.bmp")).left(54 + 20 * 192 + 100));

    const QRegularExpression jpegWarning(QStringLiteral("^zentrova-cli: warning: \"%1\" is damaged: only the first \\d+ rows could be read$")
                                             .arg(QRegularExpression::escape(path("cut photo.jpg"))));
    const QString bmpWarning =
        QStringLiteral("zentrova-cli: warning: \"%1\" is damaged: only the bottom 20 rows could be read").arg(path("cut.bmp"));
    for (const QString &command : {QStringLiteral("compose"), QStringLiteral("video")}) {
        SCOPED_TRACE(command.toStdString());
        const QString out = path(command == QLatin1String("video") ? "out.mp4" : "out.png");
        const ProgramRun run = cli({command, path("cut.bmp"), path("cut photo.jpg"), QStringLiteral("-o"), out,
                                    QStringLiteral("--transparency=240")});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QStringList lines = run.standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << run.standardError.toStdString();
        EXPECT_EQ(lines.at(0), bmpWarning);
        EXPECT_TRUE(jpegWarning.match(lines.at(1)).hasMatch()) << lines.at(1).toStdString();
        EXPECT_TRUE(QFile::exists(out));
    }
}

TEST_F(ZentrovaCli, LargePicturesCompose)
{
    writeLargeTestPictures(root.path());
    const ProgramRun run = cli({QStringLiteral("compose"), path("large.png"), path("camera.jpg"), QStringLiteral("-o"), path("out.png"),
                                QStringLiteral("--transparency"), QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
    QImageReader reader(path("out.png"));
    reader.setAllocationLimit(0);
    const QImage out = reader.read();
    ASSERT_EQ(out.size(), QSize(10000, 10000));
    EXPECT_NEAR(out.pixelColor(7000, 4000).red(), largePictureCamera.red(), 3);
    EXPECT_EQ(out.pixelColor(9000, 9000), largePicturePlain);
}

// The colour in the middle of the preview, as the window would compose it.
QColor expectedColour(const QString &base, const QString &overlay, int transparency)
{
    PreviewComposer composer;
    composer.setBase(QImage(base));
    composer.setOverlay(QImage(overlay));
    const QImage preview = composer.compose({transparency, 100, 0, 0}, PercentToFactor(100));
    return preview.pixelColor(preview.width() / 2, preview.height() / 2);
}

void expectCloseColour(const QImage &frame, QColor expected)
{
    const QColor actual = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    // The video is MPEG-4 in 4:2:0: flat colours come back within a few levels.
    EXPECT_NEAR(actual.red(), expected.red(), 8) << actual.name().toStdString() << " " << expected.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), 8);
    EXPECT_NEAR(actual.blue(), expected.blue(), 8);
}

TEST_F(ZentrovaCli, VideoHasOneFramePerTransparencyStepAndReplacesTheOutput)
{
    const QString video = path("fade.mp4");
    QFile old(video);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file of that name");
    old.close();

    const ProgramRun run = cli({QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"), video,
                                QStringLiteral("--transparency"), QStringLiteral("240")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // Not a terminal: nothing at all to say.
    EXPECT_TRUE(run.standardOutput.isEmpty());
    EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
    EXPECT_NEAR(videoDuration(video), 11 * frameSeconds, tolerance);
    EXPECT_EQ(videoCodec(video), u"mpeg4");
    expectCloseColour(lastVideoFrame(video), expectedColour(path("base.png"), path("overlay.png"), 240));
    EXPECT_TRUE(workingFolders().isEmpty());
}

// One channel of the blend, by its rule: the overlay's value plus floor(t × (base − overlay) / 256).
int blendedChannel(int base, int overlay, int transparency)
{
    const int difference = transparency * (base - overlay);
    return overlay + (difference >= 0 ? difference / 256 : -((-difference + 255) / 256));
}

QColor blendedByTheRule(QColor base, QColor overlay, int transparency)
{
    return QColor(blendedChannel(base.red(), overlay.red(), transparency), blendedChannel(base.green(), overlay.green(), transparency),
                  blendedChannel(base.blue(), overlay.blue(), transparency));
}

void expectNear(QColor actual, QColor expected, int tolerance)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.name().toStdString() << " " << expected.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.name().toStdString() << " " << expected.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.name().toStdString() << " " << expected.name().toStdString();
}

// Names as people type them: relative to the current folder, in folders below and above it, with
// spaces. Every output kind is written where its name says and decodes to the blend.
TEST_F(ZentrovaCli, RelativeNamesAreTheCurrentFolders)
{
    const QColor base(200, 40, 40);
    const QColor overlay(30, 60, 220);
    QDir(root.path()).mkpath(QStringLiteral("work here/pics"));
    QDir(root.path()).mkpath(QStringLiteral("work here/sub dir"));
    writeTestImage(solid(64, 48, base), path("work here/pics/base.png"));
    writeTestImage(solid(64, 48, overlay), path("work here/pics/over lay.jpg"));
    const QString here = path("work here");

    const struct {
        const char *command;
        const char *output;   // as typed, from "work here"
        int tolerance;        // JPEG overlay, and lossy outputs
    } cases[] = {
        {"compose", "out.png", 3},          {"compose", "sub dir/x y.jpg", 6}, {"compose", "x.tif", 3},
        {"compose", "../above.bmp", 3},     {"video", "out.mp4", 10},          {"video", "sub dir/x y.webm", 10},
        {"video", "../above.mkv", 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        const ProgramRun run = runProgram(cliProgram, {QString::fromLatin1(c.command), QStringLiteral("pics/base.png"),
                                                       QStringLiteral("pics/over lay.jpg"), QStringLiteral("-o"),
                                                       QString::fromLatin1(c.output), QStringLiteral("--transparency=240")},
                                          here);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
        const QString made = QDir::cleanPath(here + QLatin1Char('/') + QString::fromLatin1(c.output));
        const QImage decoded = QLatin1String(c.command) == QLatin1String("video") ? lastVideoFrame(made) : QImage(made);
        ASSERT_EQ(decoded.size(), QSize(64, 48)) << made.toStdString();
        expectNear(decoded.pixelColor(32, 24), blendedByTheRule(base, overlay, 240), c.tolerance);
        if (QLatin1String(c.command) == QLatin1String("video")) {
            EXPECT_NEAR(videoDuration(made), 11 * frameSeconds, tolerance);
        }
    }
    // Nothing but the outputs: no working file left in any of the folders.
    EXPECT_EQ(QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("out.mp4"), QStringLiteral("out.png"), QStringLiteral("pics"), QStringLiteral("sub dir"),
                           QStringLiteral("x.tif")}));
    EXPECT_EQ(QDir(here + QStringLiteral("/sub dir")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("x y.jpg"), QStringLiteral("x y.webm")}));
    EXPECT_TRUE(workingFolders().isEmpty()) << workingFolders().join(u' ').toStdString();
}

TEST_F(ZentrovaCli, TwoVideosAtOnceKeepTheirOwnFrames)
{
    writeTestImage(solid(64, 48, QColor(20, 180, 60)), path("base2.png"));
    writeTestImage(solid(64, 48, QColor(240, 230, 30)), path("overlay2.png"));
    const struct {
        QString base, overlay, video;
        int transparency;
    } runs[] = {
        {path("base.png"), path("overlay.png"), path("first.mp4"), 150},
        {path("base2.png"), path("overlay2.png"), path("second.webm"), 200},
    };

    QProcess processes[2];
    for (int i = 0; i < 2; ++i) {
        processes[i].setWorkingDirectory(root.path());
        processes[i].start(cliProgram, {QStringLiteral("video"), runs[i].base, runs[i].overlay, QStringLiteral("-o"),
                                        runs[i].video, QStringLiteral("--transparency"), QString::number(runs[i].transparency)});
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(processes[i].waitForFinished(300000));
        ASSERT_EQ(processes[i].exitCode(), 0) << processes[i].readAllStandardError().toStdString();
    }
    for (const auto &made : runs) {
        EXPECT_NEAR(videoDuration(made.video), (251 - made.transparency) * frameSeconds, tolerance);
        expectCloseColour(lastVideoFrame(made.video), expectedColour(made.base, made.overlay, made.transparency));
    }
    EXPECT_EQ(videoCodec(runs[1].video), u"vp8");
    EXPECT_TRUE(workingFolders().isEmpty());
}

TEST_F(ZentrovaCli, VideoShowsProgressOnATerminal)
{
    // script(1) gives the program a terminal of its own.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    const QString command = QStringList{quoteForInterpreter(cliProgram), QStringLiteral("video"),
                                        quoteForInterpreter(path("base.png")), quoteForInterpreter(path("overlay.png")),
                                        QStringLiteral("-o"), quoteForInterpreter(path("fade.mp4")),
                                        QStringLiteral("--transparency=246")}
                                .join(QLatin1Char(' '));
    const ProgramRun run = runProgram(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")}, root.path());
    ASSERT_EQ(run.exitCode, 0) << run.standardOutput.toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("\rWriting frames: 1 of 5")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("\rWriting frames: 5 of 5")));
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("\rEncoding: frame=")));
    // The encoder's banner and stream listing stay out of sight.
    EXPECT_FALSE(run.standardOutput.contains(QStringLiteral("libavcodec")));
    EXPECT_NEAR(videoDuration(path("fade.mp4")), 5 * frameSeconds, tolerance);
}

// Ctrl-C (or a closed terminal's hang-up), sent once the run has reached a given point. The encoder
// is a stand-in that creates its output and then waits to be stopped without reading its frames, so
// the run, its sweep held up by the full pipe, cannot finish before the signal arrives.
struct InterruptCase {
    const char *name;
    const char *waitFor;  // a file in the working folder
    int signalNumber;
};

class ZentrovaCliInterrupt : public ZentrovaCli, public testing::WithParamInterface<InterruptCase>
{};

TEST_P(ZentrovaCliInterrupt, RemovesItsWorkingFolderAndLeavesTheOutputAlone)
{
    // The encoder makes its output (the temporary file beside the target) and a marker in its
    // own folder, then hangs, taking none of the frames streamed to it.
    const QProcessEnvironment environment = withStandInEncoder(
        "#!/bin/sh\nfor last in \"$@\"; do :; done\n: > \"$last\"\n: > started\nexec sleep 600\n");
    writeTestImage(solid(200, 150, Qt::white), path("large.png"));

    const QString video = path("fade.mp4");
    writeFile(QStringLiteral("fade.mp4"), "kept");

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root.path());
    process.start(cliProgram, {QStringLiteral("video"), path("large.png"), path("overlay.png"), QStringLiteral("-o"), video,
                               QStringLiteral("--transparency"), QStringLiteral("0")});
    ASSERT_TRUE(process.waitForStarted());

    const QString marker = QString::fromUtf8(GetParam().waitFor);
    const auto reached = [&] {
        const QStringList folders = QDir(root.path()).entryList({QStringLiteral(".zentrova-tmp-*")}, QDir::Dirs | QDir::Hidden);
        return !folders.isEmpty() && QFile::exists(path(folders.constFirst() + QLatin1Char('/') + marker));
    };
    for (int i = 0; i < 30000 && !reached() && process.state() == QProcess::Running; ++i)
        QThread::msleep(10);
    ASSERT_TRUE(reached()) << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), GetParam().signalNumber);

    // Ending at all shows the encoder was stopped: it would otherwise hold the run for ten minutes.
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
    EXPECT_TRUE(workingFolders().isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("fade.mp4")), QByteArray("kept"));
}

// The processes whose current folder lies in folder: what an encoder that outlived its run would be.
QStringList processesWorkingIn(const QString &folder)
{
    QStringList found;
    if (!QDir(folder).exists())
        return found;
    const QString canonical = QDir(folder).canonicalPath() + QLatin1Char('/');
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cwd.isEmpty() && (cwd + QLatin1Char('/')).startsWith(canonical) && commandLine.open(QIODevice::ReadOnly))
            found.append(pid + QLatin1Char(' ') + cwd + QStringLiteral(": ") + QString::fromLocal8Bit(commandLine.readAll().replace('\0', ' ')));
    }
    return found;
}

// However a run is asked to stop while its encoder finishes the video, the encoder has ended before
// the run does. The stand-in, like ffmpeg, takes a while to finish its file once asked to stop.
// - `timeout`, service managers and schedulers send their request to the process and then to its
//   group: one request, twice. The run stops as for one and cleans up.
// - A second request (a Ctrl-C after a kill) ends the run at once, its encoder killed first; what
//   it leaves is the next run's to remove.
TEST_F(ZentrovaCli, NoEncoderOutlivesARunAskedToStop)
{
    // It takes every frame, then works on until asked to stop, and then for a while longer.
    const QProcessEnvironment environment = withStandInEncoder("#!/bin/sh\n"
                                                               "trap 'sleep 2; exit 255' TERM\n"
                                                               "cat > /dev/null\n"
                                                               ": > started\n"
                                                               "while :; do sleep 0.1; done\n");
    const struct {
        const char *name;
        std::function<void(const QProcess &)> stop;
        bool cleanedUp;
    } cases[] = {
        {"one request sent twice", [](const QProcess &process) { signalAsTimeoutDoes(process, SIGTERM); }, true},
        {"two requests",
         [](const QProcess &process) {
             ::kill(pid_t(process.processId()), SIGTERM);
             QThread::msleep(200);
             ::kill(pid_t(process.processId()), SIGINT);
         },
         false},
    };
    for (const auto &c : cases) {
        QDir(root.path()).mkdir(QString::fromLatin1(c.name));
        const QString folder = path(QString::fromLatin1(c.name));
        writeFile(QString::fromLatin1(c.name) + QStringLiteral("/fade.webm"), "kept");

        QProcess process;
        startInOwnGroup(process);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(cliProgram, {QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"),
                                   QStringLiteral("fade.webm"), QStringLiteral("--transparency"), QStringLiteral("0")});
        ASSERT_TRUE(process.waitForStarted());
        QString encoderFolder;
        const auto started = [&] {
            const QStringList folders = QDir(folder).entryList({QStringLiteral(".zentrova-tmp-*")}, QDir::Dirs | QDir::Hidden);
            if (folders.isEmpty() || !QFile::exists(folder + QLatin1Char('/') + folders.constFirst() + QStringLiteral("/started")))
                return false;
            encoderFolder = folder + QLatin1Char('/') + folders.constFirst();
            return true;
        };
        for (int i = 0; i < 30000 && !started() && process.state() == QProcess::Running; ++i)
            QThread::msleep(10);
        ASSERT_TRUE(started()) << process.readAllStandardError().toStdString();

        c.stop(process);
        ASSERT_TRUE(process.waitForFinished(120000));
        // A clean stop leaves nothing; one at once leaves no encoder (the read-back's prober, which
        // waits on our pipe, ends by itself once we are gone).
        const QStringList leftRunning = processesWorkingIn(c.cleanedUp ? folder : encoderFolder);
        EXPECT_TRUE(leftRunning.isEmpty()) << c.name << ": still running: " << leftRunning.join(u'\n').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << c.name;
        EXPECT_TRUE(process.readAllStandardError().isEmpty()) << c.name;
        QFile video(folder + QStringLiteral("/fade.webm"));
        ASSERT_TRUE(video.open(QIODevice::ReadOnly));
        EXPECT_EQ(video.readAll(), QByteArray("kept")) << c.name;
        if (c.cleanedUp) {
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("fade.webm")})
                << c.name;
        }
    }
}

// SIGKILL leaves no chance to clean up: the next video run beside it does.
TEST_F(ZentrovaCli, WorkingFilesOfAKilledRunAreRemovedByTheNext)
{
    QDir(root.path()).mkdir(QStringLiteral("encoder"));
    QFile encoder(path("encoder/ffmpeg"));
    ASSERT_TRUE(encoder.open(QIODevice::WriteOnly));
    encoder.write("#!/bin/sh\necho $$ > started.tmp\nmv started.tmp started\nexec sleep 600\n");
    encoder.close();
    encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), path("encoder") + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    QProcess killed;
    killed.setProcessEnvironment(environment);
    killed.start(cliProgram, {QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"),
                              path("fade.mp4"), QStringLiteral("--transparency"), QStringLiteral("245")});
    QString started;
    for (int i = 0; i < 30000 && started.isEmpty(); ++i) {
        const QStringList folders = QDir(root.path()).entryList({QStringLiteral(".zentrova-tmp-*")}, QDir::Dirs | QDir::Hidden);
        if (!folders.isEmpty() && QFile::exists(path(folders.constFirst() + QStringLiteral("/started"))))
            started = path(folders.constFirst() + QStringLiteral("/started"));
        else
            QThread::msleep(10);
    }
    ASSERT_FALSE(started.isEmpty());
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished());
    // The stand-in encoder runs in a process group of its own, which SIGKILL did not reach.
    ::kill(-pid_t(contents(started).trimmed().toInt()), SIGKILL);
    // The encoder's private folder and the temporary video beside the target are left.
    ASSERT_EQ(workingFolders().size(), 2) << workingFolders().join(u' ').toStdString();

    const ProgramRun next = cli({QStringLiteral("video"), path("base.png"), path("overlay.png"), QStringLiteral("-o"),
                                 path("next.mp4"), QStringLiteral("--transparency"), QStringLiteral("245")});
    ASSERT_EQ(next.exitCode, 0) << next.standardError.toStdString();
    EXPECT_TRUE(workingFolders().isEmpty()) << workingFolders().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(path("fade.mp4")));
}

INSTANTIATE_TEST_SUITE_P(Points, ZentrovaCliInterrupt,
                         testing::Values(InterruptCase{"WhileEncoding", "started", SIGINT},
                                         InterruptCase{"HangUpWhileEncoding", "started", SIGHUP}),
                         [](const testing::TestParamInfo<InterruptCase> &info) { return std::string(info.param.name); });

} // namespace
