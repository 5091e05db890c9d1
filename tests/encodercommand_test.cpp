#include "video/encodercommand.h"
#include "video/encoderenvironment.h"

#include "support/qtprinters.h"
#include "support/stringconsolelog.h"
#include "video/consolerunner.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString commonPart =
    QStringLiteral("ffmpeg -r 1/0.05 -start_number 0 -i %d.png -vcodec mpeg4 -vf \"fps=25,format=yuv420p\" -y ");

struct CommandCase {
    QString outputPath;
    QString tail;   // everything after the common part
};

void PrintTo(const CommandCase &c, std::ostream *out) { PrintTo(c.outputPath, out); }

class EncoderCommandText : public testing::TestWithParam<CommandCase>
{};

TEST_P(EncoderCommandText, IsBuiltFromTheFixedPiecesAndTheQuotedPath)
{
    EXPECT_EQ(EncoderCommand(GetParam().outputPath), commonPart + GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderCommandText, testing::Values(
    CommandCase{QStringLiteral("/videos/clip.mp4"), QStringLiteral("  '/videos/clip.mp4'")},
    CommandCase{QStringLiteral("/videos/clip.webm"),
                QStringLiteral("-vcodec libvpx -acodec libvorbis  '/videos/clip.webm'")},
    CommandCase{QStringLiteral("/videos/CLIP.WEBM"),
                QStringLiteral("-vcodec libvpx -acodec libvorbis  '/videos/CLIP.WEBM'")},
    CommandCase{QStringLiteral("/videos/clip.webm.mkv"), QStringLiteral("  '/videos/clip.webm.mkv'")},
    CommandCase{QStringLiteral("/videos.webm/clip"), QStringLiteral("  '/videos.webm/clip'")},
    CommandCase{QStringLiteral("/videos/it's.mp4"), QStringLiteral("  '/videos/it'\\''s.mp4'")}));

TEST(EncoderCommand, RateIsWrittenWithAPointInACommaLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(frameDurationText(), QStringLiteral("0.05"));
    EXPECT_TRUE(EncoderCommand(QStringLiteral("/v/a.mp4")).startsWith(QStringLiteral("ffmpeg -r 1/0.05 ")));
    QLocale::setDefault(QLocale::c());
}

// The interpreter itself must see the path as one literal word, whatever it holds.
TEST(EncoderCommand, InterpreterReadsTheQuotedPathBackUnchanged)
{
    QTemporaryDir folder;
    const QStringList names{
        QStringLiteral("/v/$(touch pwned).mp4"),
        QStringLiteral("/v/`touch pwned`.mp4"),
        QStringLiteral("/v/say \"hi\" & 'bye'.mp4"),
        QStringLiteral("/v/back\\slash;|<>*?~.mp4"),
        QStringLiteral("/v/two  blanks\tand\nline.mp4"),
        QString::fromUtf8("/v/\xc3\xa9t\xc3\xa9 $HOME ${PATH}.mp4"),
    };
    for (const QString &name : names) {
        const QString command = EncoderCommand(name);
        const QString quoted = command.mid(command.indexOf(QStringLiteral("  ")) + 2);
        StringConsoleLog log;
        ASSERT_EQ(RunConsoleCommand(QStringLiteral("printf '%s' ") + quoted, folder.path(), log), 0);
        EXPECT_TRUE(log.text.contains(QLatin1Char('\n') + name + QLatin1Char('\n'))) << log.text.toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The video runs at 25 frames a second, the input at 20: video frame k (from 0) is shown at k × 40 ms
// and carries the input frame of that moment, the one that started at a multiple of 50 ms.
TEST(EncoderCommand, ProgressCountsInputFramesAndStopsAtTheTotal)
{
    const struct {
        int outputFrames, frameCount, expected;
    } cases[] = {
        {0, 126, 0},
        {1, 126, 1},     // 0 ms: input 1
        {5, 126, 4},     // 0, 40, 80, 120, 160 ms: inputs 1, 1, 2, 3, 4
        {157, 126, 125}, // 6240 ms: input 125 (6200 to 6250 ms)
        {158, 126, 126}, // 6280 ms: the last input, what the encoder ends on for 126 frames
        {400, 126, 126},
        {-3, 126, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inputFramesEncoded(c.outputFrames, c.frameCount), c.expected) << c.outputFrames << " of " << c.frameCount;
}

} // namespace

// The encoder gets glibc's allocator tuned to keep freed frame buffers, unless the user tuned it.
TEST(EncoderEnvironment, TunesTheAllocatorUnlessTheUserDid)
{
    qunsetenv("GLIBC_TUNABLES");
    const QByteArrayList ours = encoderEnvironment();
    ASSERT_EQ(ours.size(), 1);
    EXPECT_TRUE(ours.first().startsWith("GLIBC_TUNABLES=glibc.malloc.mmap_threshold="));
    EXPECT_TRUE(ours.first().contains(":glibc.malloc.trim_threshold="));
    qputenv("GLIBC_TUNABLES", "glibc.malloc.check=0");
    EXPECT_TRUE(encoderEnvironment().isEmpty());
    qunsetenv("GLIBC_TUNABLES");
}
