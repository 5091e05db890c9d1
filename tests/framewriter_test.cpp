/*
 * Checks that FrameWriter puts every queued frame on disk by the time finish returns, that a write
 * failing into a missing folder comes back as a std::runtime_error naming that path, and that an
 * empty picture is refused at once with nothing written. It also checks that removeFrames deletes
 * numbered frame files. Each frame gets its own fill colour, so a file written for the wrong
 * number or a lost file shows when it is read back and compared.
 */
#include "video/framewriter.h"

#include "support/qtprinters.h"
#include "video/framefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

QImage frame(int number)
{
    QImage picture(40, 30, QImage::Format_BGR888);
    // The colour follows the number, so neighbouring frames differ: frame 3 is filled with (27,
    // 252, 93).
    picture.fill(QColor(number * 9 % 256, 255 - number, number * 31 % 256));
    return picture;
}

TEST(FrameWriterTest, EveryFrameIsOnDiskWhenFinishReturns)
{
    QTemporaryDir folder;
    const QString work = folder.path() + QLatin1Char('/');
    FrameWriter writer(2);
    for (int number = 1; number <= 25; ++number)
        writer.write(frame(number), frameFileName(work, number));
    writer.finish();
    // Frames are read back and converted to the source's BGR888, so a lossless file equals its
    // frame exactly.
    for (int number = 1; number <= 25; ++number)
        EXPECT_EQ(QImage(frameFileName(work, number)).convertToFormat(QImage::Format_BGR888), frame(number)) << number;
}

TEST(FrameWriterTest, AFrameThatFailsOnAWorkerReachesTheSweep)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("gone")) + QLatin1Char('/');
    FrameWriter writer(2);
    try {
        // The folder "gone" is never created, so every write fails; the error may surface in write
        // or only in finish, and the catch accepts either.
        for (int number = 1; number <= 50; ++number)
            writer.write(frame(number), frameFileName(missing, number));
        writer.finish();
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("/gone/"), std::string::npos) << error.what();
    }
}

TEST(FrameWriterTest, AnEmptyPictureFailsAtOnce)
{
    QTemporaryDir folder;
    FrameWriter writer(1);
    // The throw comes from write itself, and the folder stays empty.
    EXPECT_THROW(writer.write(QImage(), frameFileName(folder.path() + QLatin1Char('/'), 1)), std::runtime_error);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Frames written side by side can leave a gap where one failed; the clean-up after a failed
// export must not stop there.
TEST(FrameFilesTest, RemovalPassesGapsUpToTheFramesWritten)
{
    QTemporaryDir folder;
    const QString work = folder.path() + QLatin1Char('/');
    // Creates empty files for the given frame numbers; the file closes when it leaves scope.
    const auto make = [&](std::vector<int> numbers) {
        for (const int number : numbers) {
            QFile file(frameFileName(work, number));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    };
    make({1, 2, 4, 5, 7});
    // Without a count, removal stops at the first missing number, 3, so 4, 5 and 7 remain.
    removeFrames(work);
    EXPECT_EQ(QDir(work).entryList(QDir::Files), (QStringList{"4.png", "5.png", "7.png"}));
    make({1, 2});
    // With 5, removal runs through every number up to 5 and passes the gap at 3, so 1, 2, 4 and 5
    // go.
    removeFrames(work, 5);
    EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList{"7.png"}); // beyond the frames and a gap
}

} // namespace
