// Reading animated GIF and PNG back by their structure: a whole file passes, one cut short anywhere
// is refused, a damaged chunk or a frame count the file does not hold is refused, and one with
// fewer frames than the fade says how much of it plays. The files are made by the encoder with the
// options the export uses.
#include "video/apnganimationcheck.h"
#include "video/gifanimationcheck.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

constexpr int frameMs = 50;

struct Format {
    const char *name;
    QString (*reason)(const QString &, int, int);
    QStringList options;   // the encoder's output options
};

const Format formats[] = {
    {"fade.gif", &reasonGifAnimationIsIncomplete,
     {QStringLiteral("-vf"), QStringLiteral("split[a][b];[b]palettegen=stats_mode=single[p];[a][p]paletteuse=new=1"),
      QStringLiteral("-loop"), QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("gif")}},
    {"fade.apng", &reasonApngAnimationIsIncomplete,
     {QStringLiteral("-vf"), QStringLiteral("format=rgb24"), QStringLiteral("-c:v"), QStringLiteral("apng"), QStringLiteral("-pred"),
      QStringLiteral("mixed"), QStringLiteral("-plays"), QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("apng")}},
};

class AnimationCheck : public ::testing::Test
{
protected:
    QTemporaryDir root;

    // An animation of frames pictures of a moving pattern, each shown frameMs.
    QByteArray makeAnimation(const Format &format, int frames)
    {
        const QString file = root.filePath(QString::fromLatin1(format.name));
        QProcess encoder;
        encoder.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                            QStringLiteral("testsrc=size=64x48:rate=20"), QStringLiteral("-frames:v"),
                                                            QString::number(frames)}
                                                    + format.options + QStringList{QStringLiteral("-y"), file});
        EXPECT_TRUE(encoder.waitForFinished(-1));
        EXPECT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QString writeFile(const Format &format, const QByteArray &bytes)
    {
        const QString file = root.filePath(QStringLiteral("written ") + QString::fromLatin1(format.name));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }
};

TEST_F(AnimationCheck, AWholeAnimationPassesAndOneShortOfFramesSaysHowLongItPlays)
{
    for (const Format &format : formats) {
        SCOPED_TRACE(format.name);
        const QString file = writeFile(format, makeAnimation(format, 6));
        EXPECT_EQ(format.reason(file, 6, frameMs), QString());
        // One frame fewer is tolerated, as for videos.
        EXPECT_EQ(format.reason(file, 7, frameMs), QString());
        EXPECT_EQ(format.reason(file, 10, frameMs), QStringLiteral("the animation plays 300 ms of its 500 ms"));
        EXPECT_FALSE(format.reason(root.filePath(QStringLiteral("none")), 6, frameMs).isEmpty());
    }
}

// Wherever the file ends early (a write that failed, a trailer never written), it is refused.
TEST_F(AnimationCheck, AnAnimationCutShortAnywhereIsRefused)
{
    for (const Format &format : formats) {
        SCOPED_TRACE(format.name);
        const QByteArray whole = makeAnimation(format, 6);
        ASSERT_GT(whole.size(), 200);
        for (qsizetype length = 0; length < whole.size(); length += 1 + length / 16) {
            EXPECT_TRUE(format.reason(writeFile(format, whole.left(length)), 6, frameMs)
                            .startsWith(QStringLiteral("the animation cannot be read back")))
                << length << " of " << whole.size() << " bytes";
        }
        for (qsizetype missing : {1, 2, 5, 13, 100})
            EXPECT_FALSE(format.reason(writeFile(format, whole.left(whole.size() - missing)), 6, frameMs).isEmpty())
                << missing << " bytes missing";
    }
}

// The chunk with the animation's frame count (acTL: its length, type, then the count), at the
// given count with its CRC made again.
QByteArray withDeclaredFrames(QByteArray png, quint32 frames)
{
    const qsizetype at = png.indexOf("acTL") - 4;
    for (int i = 0; i < 4; ++i)
        png[at + 8 + i] = char(frames >> (24 - 8 * i));
    const quint32 crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), 12);
    for (int i = 0; i < 4; ++i)
        png[at + 16 + i] = char(crc >> (24 - 8 * i));
    return png;
}

TEST_F(AnimationCheck, ADamagedPngOrOneHoldingOtherFramesThanItDeclaresIsRefused)
{
    const Format &apng = formats[1];
    const QByteArray whole = makeAnimation(apng, 6);
    QByteArray damaged = whole;
    damaged[whole.size() / 2] = char(damaged[whole.size() / 2] ^ 0x10);
    EXPECT_EQ(apng.reason(writeFile(apng, withDeclaredFrames(whole, 6)), 6, frameMs), QString());
    for (const QByteArray &bad : {damaged, withDeclaredFrames(whole, 0), withDeclaredFrames(whole, 7)})
        EXPECT_EQ(apng.reason(writeFile(apng, bad), 6, frameMs), QStringLiteral("the animation cannot be read back (not a complete PNG file)"));
}

} // namespace
