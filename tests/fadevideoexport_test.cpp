/*
 * Runs ExportFadeVideo end to end against a real encoder, checks the video, log and folders it
 * leaves, then tests the frame-file helpers on their own. Each fixture test gets a fresh temporary
 * root with work, out and program folders, a job that fades from 250 down to the given position,
 * and hooks that record every transparency value, count event rounds and draw a 64 x 64 picture
 * coloured by the latest value. The frame count is 250 minus the position plus one: 125 gives 126
 * frames, 245 gives 6 and 240 gives 11, each lasting 0.05 s.
 */
#include "video/fadevideoexport.h"

#include "base/scopeexit.h"
#include "support/mediaprobe.h"
#include "support/qtprinters.h"
#include "support/stringconsolelog.h"
#include "support/testfiles.h"
#include "video/framefiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Seconds per frame in the video; one frame of the 25-per-second output is the tolerance.
constexpr double frameSeconds = 0.05;
// At 0.04 it stays under one frame's 0.05 s, so a video one frame too long or too short falls
// outside every duration check.
constexpr double tolerance = 0.04;

// Each test gets its own temporary root, so the folders, recorded values and log start empty.
class FadeVideoExport : public testing::Test
{
protected:
    // mkdir fails if a name already exists, and a fatal assertion in SetUp stops the test before
    // its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char *name : {"work", "out", "program"})
            ASSERT_TRUE(QDir(root.path()).mkdir(QString::fromLatin1(name)));
    }

    // Returns the folder path with a trailing slash, so callers append a file name directly, as
    // job and the frame-file helpers do.
    QString folder(const char *name) const { return root.filePath(QString::fromLatin1(name)) + QLatin1Char('/'); }

    FadeVideoJob job(const QString &outputName, int position) const
    {
        // The fourth value, 250, is the transparency of the first frame and position is that of
        // the last; the output goes in out, the export keeps its temporary files under work, and
        // program is where a shipped encoder is placed.
        return FadeVideoJob{folder("out") + outputName, folder("work"), folder("program"), 250, position, {}};
    }

    // A small preview whose grey level follows the transparency, so frames differ.
    FadeVideoHooks hooks()
    {
        // The first hook records each transparency value and the second counts event rounds; the
        // third reads transparencies.back(), so it relies on the first having run for the current
        // frame. The last three hooks are left empty.
        return FadeVideoHooks{
            [this](int value) { transparencies.push_back(value); },
            [this] { ++eventRounds; },
            [this] {
                QImage picture(64, 64, QImage::Format_BGR888);
                // Red follows the value and blue its complement, e.g. 250 gives (250, 128, 5) and
                // 125 gives (125, 128, 130), so no two frames are alike.
                picture.fill(QColor(transparencies.back(), 128, 255 - transparencies.back()));
                return picture;
            },
            {},
            {},
            {},
        };
    }

    // Everything the export left in the work folder and beside the output: nothing, once it is done.
    QStringList leftovers(const QStringList &outputs = {}) const
    {
        // Hidden entries count too, so a leftover temporary whose name starts with a dot is still
        // caught.
        QStringList left = QDir(folder("work")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : QDir(folder("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            // Names listed in outputs are the expected results; anything else in out is a
            // leftover.
            if (!outputs.contains(name))
                left.append(name);
        }
        return left;
    }

    // Writes a script and makes it readable, writable and executable by its owner only. A failed
    // open ends only this helper, as gtest's fatal assertions do in a void function; the caller
    // goes on.
    void writeProgram(const QString &path, const QByteArray &script)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Returns an empty array when the file cannot be opened, so a vanished output never equals the
    // expected old contents.
    static QByteArray readAll(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir root;
    // One entry per frame, in the order the export reported them.
    std::vector<int> transparencies;
    int eventRounds = 0;
    // Collects everything the export logs; tests print it when an export fails.
    StringConsoleLog log;
};

// Position 125 gives 250 - 125 + 1 = 126 frames, one hook call and one event round each, and 126 x
// 0.05 = 6.3 s of video; an .mp4 name selects the mpeg4 codec, and the log opens and closes with
// fixed banners.
TEST_F(FadeVideoExport, DefaultPositionGives126FramesAt20PerSecond)
{
    const FadeVideoJob exportJob = job(QStringLiteral("clip.mp4"), 125);
    ASSERT_TRUE(ExportFadeVideo(exportJob, hooks(), log)) << log.text.toStdString();

    ASSERT_EQ(transparencies.size(), 126u);
    EXPECT_EQ(transparencies.front(), 250);
    EXPECT_EQ(transparencies.back(), 125);
    EXPECT_EQ(eventRounds, 126);
    EXPECT_NEAR(videoDuration(exportJob.outputFile), 126 * frameSeconds, tolerance);
    EXPECT_EQ(videoCodec(exportJob.outputFile), QStringLiteral("mpeg4"));
    EXPECT_EQ(leftovers({QStringLiteral("clip.mp4")}), QStringList());
    EXPECT_TRUE(log.text.startsWith(QStringLiteral("Commencing processing...\n")));
    EXPECT_TRUE(log.text.endsWith(QStringLiteral("Processing completed successfully.\n"
                                                 "**********************************\n\n")));
}

// The encoder runs in a folder of its own: a name relative to our current folder (as a command line
// or an old setting gives it) still names the file the person meant, also in a folder below it.
TEST_F(FadeVideoExport, RelativeNamesAreTheCurrentFolders)
{
    // The current folder is process-wide; ScopeExit restores it even when an assertion below
    // returns early.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder("out")));
    const ScopeExit back([&] { QDir::setCurrent(previous); });
    // Created relative to the new current folder, so it lands inside out.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("sub folder")));
    for (const QString &name : {QStringLiteral("clip.mp4"), QStringLiteral("sub folder/clip 2.webm")}) {
        SCOPED_TRACE(name.toStdString());
        // The job starts with an empty output name that is then replaced by the bare relative
        // name; 245 gives 6 frames, 0.3 s.
        FadeVideoJob exportJob = job(QString(), 245);
        exportJob.outputFile = name;
        ASSERT_TRUE(ExportFadeVideo(exportJob, hooks(), log)) << log.text.toStdString();
        EXPECT_NEAR(videoDuration(folder("out") + name), 6 * frameSeconds, tolerance);
    }
    // The subfolder itself is an expected entry in out; its own listing must then hold just the
    // second video.
    EXPECT_EQ(leftovers({QStringLiteral("clip.mp4"), QStringLiteral("sub folder")}), QStringList());
    EXPECT_EQ(QDir(folder("out") + QStringLiteral("sub folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("clip 2.webm")});
}

// A position equal to the start value gives a single frame, 0.05 s long.
TEST_F(FadeVideoExport, SliderAtItsMaximumGivesOneFrame)
{
    const FadeVideoJob exportJob = job(QStringLiteral("one.mp4"), 250);
    ASSERT_TRUE(ExportFadeVideo(exportJob, hooks(), log)) << log.text.toStdString();
    EXPECT_EQ(transparencies, std::vector<int>{250});
    EXPECT_NEAR(videoDuration(exportJob.outputFile), frameSeconds, tolerance);
}

TEST_F(FadeVideoExport, WebmNamesGetVp8InAnyCase)
{
    // The extension is matched regardless of case; 240 gives 11 frames.
    for (const QString &name : {QStringLiteral("clip.webm"), QStringLiteral("CLIP2.WEBM")}) {
        const FadeVideoJob exportJob = job(name, 240);
        ASSERT_TRUE(ExportFadeVideo(exportJob, hooks(), log)) << log.text.toStdString();
        EXPECT_EQ(videoCodec(exportJob.outputFile), QStringLiteral("vp8")) << name.toStdString();
    }
}

TEST_F(FadeVideoExport, FramesLeftInTheWorkFolderDoNotReachTheVideo)
{
    // Numbered pictures of someone else's, right in the work folder: the export's own frames live
    // in a folder of their own, so these are neither read nor removed.
    QImage stale(64, 64, QImage::Format_RGB888);
    stale.fill(Qt::red);
    // Forty frame names made the same way the export names its frames, written directly into work.
    for (int number = 1; number <= 40; ++number)
        writeTestImage(stale, frameFileName(folder("work"), number));

    const FadeVideoJob exportJob = job(QStringLiteral("short.mp4"), 245);
    ASSERT_TRUE(ExportFadeVideo(exportJob, hooks(), log)) << log.text.toStdString();
    // Six frames' worth of duration shows none of the forty red pictures was read, and forty
    // leftovers show none was removed.
    EXPECT_NEAR(videoDuration(exportJob.outputFile), 6 * frameSeconds, tolerance);
    EXPECT_EQ(leftovers({QStringLiteral("short.mp4")}).size(), 40);
}

TEST_F(FadeVideoExport, MissingEncoderIsAFailureWithItsReasonInTheLog)
{
    // With PATH pointing at a folder that does not exist, the encoder cannot be found; the old
    // value is put back before any check, so later tests see the real PATH.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const FadeVideoJob exportJob = job(QStringLiteral("none.mp4"), 248);
    const bool encoded = ExportFadeVideo(exportJob, hooks(), log);
    qputenv("PATH", path);

    EXPECT_FALSE(encoded);
    EXPECT_TRUE(log.text.contains(QStringLiteral("ffmpeg: not found"))) << log.text.toStdString();
    // 127 is the exit status a POSIX shell returns for a command it cannot find.
    EXPECT_TRUE(log.text.contains(QStringLiteral("The encoder failed with exit status 127.")));
    // A failed export leaves no output file and nothing else in work or out.
    EXPECT_FALSE(QFile::exists(exportJob.outputFile));
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(FadeVideoExport, CommaDecimalLocaleStillExports)
{
    // German formats numbers with a decimal comma; both Qt's default locale and LC_ALL, which
    // child processes inherit, are switched, then restored right after the export.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray previous = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    const FadeVideoJob exportJob = job(QStringLiteral("komma.mp4"), 240);
    const bool encoded = ExportFadeVideo(exportJob, hooks(), log);
    qputenv("LC_ALL", previous);
    QLocale::setDefault(QLocale::c());

    ASSERT_TRUE(encoded) << log.text.toStdString();
    // Eleven frames at 0.05 s each, 0.55 s, shows the 20-per-second rate still reached the video.
    EXPECT_NEAR(videoDuration(exportJob.outputFile), 11 * frameSeconds, tolerance);
}

// Also the read-back check must find the video under such a name, and under one with a line break.
TEST_F(FadeVideoExport, NameWithShellCharactersIsWrittenExactlyAndRunsNothing)
{
    // The first name holds command substitutions, quotes and a backslash, the second a line break;
    // if any part of a name were run as a command, its touch would add a file.
    for (const QString &name : {QStringLiteral("$(touch pwned1) `touch pwned2` \"q\" 'a' b\\c.mp4"),
                                QStringLiteral("two\nlines 'x'.mp4")}) {
        SCOPED_TRACE(name.toStdString());
        const FadeVideoJob exportJob = job(name, 249);
        ASSERT_TRUE(ExportFadeVideo(exportJob, hooks(), log)) << log.text.toStdString();
        // The output folder must hold exactly the given name and work nothing, so the name was
        // used character for character.
        EXPECT_EQ(QDir(folder("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{name});
        EXPECT_EQ(QDir(folder("work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{});
        // Removing the video lets the next name's listing hold only that name.
        ASSERT_TRUE(QFile::remove(folder("out") + name));
    }
}

TEST_F(FadeVideoExport, FrameThatCannotBeWrittenRemovesTheFramesAndPassesOn)
{
    FadeVideoHooks failing = hooks();
    // Keeps the normal picture hook and wraps it, returning a null image once the transparency
    // reaches 247.
    const auto picture = failing.currentPicture;
    failing.currentPicture = [this, picture] { return transparencies.back() == 247 ? QImage() : picture(); };
    // From 240 the values run 250, 249, 248, 247, so the fourth frame fails and the export throws
    // after four recorded values.
    EXPECT_THROW(ExportFadeVideo(job(QStringLiteral("broken.mp4"), 240), failing, log), std::runtime_error);
    EXPECT_EQ(transparencies.size(), 4u);
    EXPECT_EQ(leftovers(), QStringList());
    // Even the opening banner is missing, so nothing is logged before the frames are written.
    EXPECT_TRUE(log.text.isEmpty());   // the encoder never ran
}

// An encoder shipped beside the program is copied next to the frames and run in place of the
// system's; its exit status counts, and so does what it wrote.
TEST_F(FadeVideoExport, ShippedEncoderIsCopiedAndItsExitStatusAndOutputCount)
{
    // The real encoder must be on PATH, because the first and last cases hand their work on to it.
    const QString realEncoder = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(realEncoder.isEmpty());
    const struct {
        QByteArray afterwards;  // what the shipped encoder does once it has listed its folder
        bool exported;
        const char *reason;
    } cases[] = {
        {"exec " + realEncoder.toUtf8() + " \"$@\"", true, ""},
        {"exit 1", false, "The encoder failed with exit status 1."},
        // Success claimed, nothing written: the empty temporary file is no video.
        {"exit 0", false, "The encoder reported success, but "},
        // Success claimed after writing half a file, as ffmpeg does when its trailer write fails.
        {realEncoder.toUtf8() + " \"$@\" && head -c $(($(wc -c < \"$last\") / 2)) \"$last\" > cut && cat cut > \"$last\"", false,
         "The encoder reported success, but "},
    };
    // Every case starts with old content in the output, which the failing cases must leave
    // untouched.
    for (const auto &c : cases) {
        const QString output = QStringLiteral("fake.mp4");
        QFile old(folder("out") + output);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the video from before");
        old.close();
        FadeVideoJob exportJob = job(output, 245);
        // The script lists its current folder, then loops over its arguments only to leave the
        // last one, the output path, in $last for the cutting case.
        writeProgram(exportJob.programFolder + QStringLiteral("ffmpeg"),
                     "#!/bin/sh\necho \"shipped encoder sees\" *\nfor last in \"$@\"; do :; done\n" + c.afterwards + "\n");
        // Cleared so the checks below see only this case's log.
        log.text.clear();
        QString failure;

        EXPECT_EQ(ExportFadeVideo(exportJob, hooks(), log, &failure), c.exported) << log.text.toStdString();
        // The asterisk expands in the script's current folder, so this shows the copied encoder
        // runs beside the six frames of position 245.
        EXPECT_TRUE(log.text.contains(QStringLiteral("shipped encoder sees 1.png 2.png 3.png 4.png 5.png 6.png ffmpeg")))
            << log.text.toStdString();
        if (c.exported) {
            EXPECT_NEAR(videoDuration(exportJob.outputFile), 6 * frameSeconds, tolerance);
        } else {
            // The two reported-success cases share a prefix, so only the start of the reason is
            // compared.
            EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.reason))) << failure.toStdString();
            // The old content surviving shows the output is replaced only after the encoder's
            // result passes the check.
            EXPECT_EQ(readAll(exportJob.outputFile), QByteArray("the video from before"));
        }
        // The copied encoder, the frames and any temporary file are gone after every case.
        EXPECT_EQ(leftovers({output}), QStringList());
    }
}

TEST_F(FadeVideoExport, OutputThatCannotBeWrittenFailsBeforeAnyFrame)
{
    // The missing subfolder makes the output unwritable; the exact message quotes the path and
    // adds the system's reason.
    const FadeVideoJob exportJob = job(QStringLiteral("missing/clip.mp4"), 240);
    try {
        ExportFadeVideo(exportJob, hooks(), log);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the video \"" + exportJob.outputFile.toStdString() + "\": No such file or directory");
    }
    // No transparency was recorded, so the output is checked before the first frame.
    EXPECT_TRUE(transparencies.empty());
    EXPECT_EQ(leftovers(), QStringList());
}

TEST(FrameFiles, FrameKeepsThePreviewPixels)
{
    QTemporaryDir folder;
    // A 7 x 5 gradient whose channels top out at 180, 200 and 170, all within 0 to 255, so every
    // pixel is distinct and storable as given.
    QImage picture(7, 5, QImage::Format_BGR888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 30, y * 50, (x + y) * 17));
    const QString name = frameFileName(folder.path() + QLatin1Char('/'), 12);
    // The frame number becomes the file name, with a .png extension, inside the given folder.
    EXPECT_TRUE(name.endsWith(QStringLiteral("/12.png")));
    for (const FrameStorage storage : {FrameStorage::Stored, FrameStorage::Compressed}) {
        writeFrame(picture, name, storage);
        // Both storages must give back the exact pixels; converting both sides to one format keeps
        // the BGR and RGB layouts from differing.
        EXPECT_EQ(QImage(name).convertToFormat(QImage::Format_RGB888), picture.convertToFormat(QImage::Format_RGB888));
    }
}

TEST(FrameFiles, FramesAreStoredOnlyWhenAllOfThemTakeAtMostHalfTheFreeSpace)
{
    // A stored 1920 x 1080 frame is 1080 rows of 1 + 5760 bytes: 6 221 880 bytes, plus a little.
    const QSize hd(1920, 1080);
    const qint64 storedHd = 1080 * (1 + 3 * 1920);
    struct Case {
        qint64 freeBytes;
        int frames;
        FrameStorage expected;
    };
    // For 126 frames the raw size is 783 956 880 bytes. Free space of three times that leaves half
    // at 1.5 times: stored. Twice that leaves half exactly equal to the raw size, which the
    // overhead exceeds: compressed. Zero free space compresses even one frame.
    const Case cases[] = {
        {3 * storedHd * 126, 126, FrameStorage::Stored},
        {2 * storedHd * 126, 126, FrameStorage::Compressed}, // the overhead tips it over
        {storedHd * 126, 126, FrameStorage::Compressed},
        {3 * storedHd, 1, FrameStorage::Stored},
        {0, 1, FrameStorage::Compressed},
        {40'000'000'000, 251, FrameStorage::Stored},        // a 4K fade on a roomy disk: 6.3 GB
    };
    // A frame count of 251 marks the 4K case: 2160 rows of 11 521 bytes is 24 885 360 bytes per
    // frame, about 6.25 GB for 251, under half of 40 GB.
    for (const Case &c : cases)
        EXPECT_EQ(frameStorageFor(c.freeBytes, c.frames == 251 ? QSize(3840, 2160) : hd, c.frames), c.expected)
            << c.freeBytes << " " << c.frames;
}

} // namespace
