// Reading an animated WebP back: a whole file passes, one cut short anywhere is refused, and one
// with fewer frames than the fade says how much of it plays. The files are made by the encoder.
#include "video/webpanimationcheck.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int frameMs = 50;

class WebPAnimationCheck : public ::testing::Test
{
protected:
    QTemporaryDir root;

    // An animation of frames pictures of a moving pattern, each shown frameMs.
    QString makeAnimation(const QString &name, int frames)
    {
        const QString file = root.filePath(name);
        QProcess encoder;
        encoder.start(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=64x48:rate=20"), QStringLiteral("-frames:v"), QString::number(frames),
                       QStringLiteral("-c:v"), QStringLiteral("libwebp"), QStringLiteral("-loop"), QStringLiteral("0"),
                       QStringLiteral("-f"), QStringLiteral("webp"), QStringLiteral("-y"), file});
        EXPECT_TRUE(encoder.waitForFinished(-1));
        EXPECT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();
        return file;
    }

    static QByteArray contents(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString file = root.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }
};

TEST_F(WebPAnimationCheck, AWholeAnimationPassesAndOneShortOfFramesSaysHowLongItPlays)
{
    const QString file = makeAnimation(QStringLiteral("fade.webp"), 6);
    EXPECT_EQ(reasonWebPAnimationIsIncomplete(file, 6, frameMs), QString());
    // One frame fewer is tolerated, as for videos.
    EXPECT_EQ(reasonWebPAnimationIsIncomplete(file, 7, frameMs), QString());
    EXPECT_EQ(reasonWebPAnimationIsIncomplete(file, 10, frameMs), QStringLiteral("the animation plays 300 ms of its 500 ms"));
}

// Wherever the file ends early (a write that failed, a trailer never written), it is refused.
TEST_F(WebPAnimationCheck, AnAnimationCutShortAnywhereIsRefused)
{
    const QByteArray whole = contents(makeAnimation(QStringLiteral("fade.webp"), 6));
    ASSERT_GT(whole.size(), 200);
    for (qsizetype length = 0; length < whole.size(); length += 1 + length / 16) {
        const QString cut = writeFile(QStringLiteral("cut.webp"), whole.left(length));
        EXPECT_TRUE(reasonWebPAnimationIsIncomplete(cut, 6, frameMs).startsWith(QStringLiteral("the animation cannot be read back")))
            << length << " of " << whole.size() << " bytes";
    }
    for (qsizetype missing : {1, 2, 5}) {
        const QString cut = writeFile(QStringLiteral("cut.webp"), whole.left(whole.size() - missing));
        EXPECT_FALSE(reasonWebPAnimationIsIncomplete(cut, 6, frameMs).isEmpty()) << missing << " bytes missing";
    }
    EXPECT_FALSE(reasonWebPAnimationIsIncomplete(root.filePath(QStringLiteral("none.webp")), 6, frameMs).isEmpty());
}

} // namespace
