// The read-back of a finished video: real videos made by the encoder, whole, short, or cut
// in the ways a failed write leaves them.
#include "video/videocheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// 40 input frames make 50 video frames, two seconds of video.
constexpr int inputFrames = 40;

QString madeVideo(const QTemporaryDir &folder, const QString &name, int frames, const QStringList &codec)
{
    const QString path = folder.filePath(name);
    QProcess encoder;
    encoder.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                        QStringLiteral("testsrc2=s=96x64:r=25"), QStringLiteral("-frames:v"),
                                                        QString::number(frames)}
                                                + codec + QStringList{QStringLiteral("-y"), path});
    EXPECT_TRUE(encoder.waitForFinished(-1) && encoder.exitCode() == 0) << encoder.readAllStandardError().toStdString();
    return path;
}

void cutOff(const QString &path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() - bytes));
}

TEST(VideoReadBack, WholeVideosPassAndCutOrShortOnesSayWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList mpeg4 = {QStringLiteral("-vcodec"), QStringLiteral("mpeg4")};
    const QStringList vp8 = {QStringLiteral("-vcodec"), QStringLiteral("libvpx")};
    // Animations show each input frame once, 20 a second.
    const QStringList gif = {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-f"), QStringLiteral("gif")};
    const QStringList apng = {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-f"), QStringLiteral("apng")};
    struct Case {
        const char *name;
        int frames;
        QStringList codec;
        qint64 cut;           // bytes cut off its end; -1 for half of it
        const char *reason;   // how the reason starts; empty when the video passes
    } const cases[] = {
        {"whole.mp4", 50, mpeg4, 0, ""},
        {"whole.webm", 50, vp8, 0, ""},
        // Entered near its end, a transport stream's first frame there is no key frame: the
        // prober complains, and the whole decode that follows finds the video sound.
        {"whole.ts", 50, mpeg4, 0, ""},
        {"oneFewer.mp4", 49, mpeg4, 0, ""},
        {"short.mp4", 40, mpeg4, 0, "the video holds 40 of its 50 frames"},
        // Its trailer missing, as when the encoder's last write fails.
        {"half.mp4", 50, mpeg4, -1, "the video cannot be read back"},
        {"cut.webm", 50, vp8, 1, "the video cannot be read back"},
        // Every packet is there, but the last frame is cut in half: only decoding it tells.
        {"lastFrameCut.ts", 50, mpeg4, 100, "the video cannot be read back"},
        // Names no list line can hold go to the probers on their command lines.
        {"line\nbreak.mp4", 50, mpeg4, 0, ""},
        {"line\nbreak.ts", 50, mpeg4, 100, "the video cannot be read back"},
        // Animations are read back by their structure.
        {"whole.gif", 40, gif, 0, ""},
        {"whole.apng", 40, apng, 0, ""},
        {"short.gif", 30, gif, 0, "the animation plays 1500 ms of its 2000 ms"},
        {"cut.apng", 40, apng, 100, "the animation cannot be read back"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = madeVideo(folder, QString::fromLatin1(c.name), c.frames, c.codec);
        VideoReadBack readBack(path, folder.path());
        if (c.cut != 0)
            cutOff(path, c.cut > 0 ? c.cut : QFile(path).size() / 2);
        const QString reason = readBack.reasonVideoIsIncomplete(inputFrames);
        if (std::string(c.reason).empty())
            EXPECT_EQ(reason, QString());
        else
            EXPECT_TRUE(reason.startsWith(QLatin1String(c.reason))) << reason.toStdString();
    }
}

} // namespace
