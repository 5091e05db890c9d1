#include "video/streamedfadevideo.h"

#include "compositing/previewcomposer.h"
#include "support/mediaprobe.h"
#include "support/qtprinters.h"
#include "support/stringconsolelog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A picture whose every pixel differs from its neighbours, so a swapped channel or a shifted row
// changes the encoded frames.
QImage gradient(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 5 + seed) % 256, (y * 9) % 256, (x * y + seed * 3) % 256));
    return image;
}

class StreamedFadeVideo : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char *name : {"files", "stream", "program"})
            ASSERT_TRUE(QDir(root.path()).mkdir(QString::fromLatin1(name)));
        composer.setBase(gradient(97, 65, 1));
        composer.setOverlay(gradient(80, 50, 77));
    }

    QString folder(const char *name) const { return root.filePath(QString::fromLatin1(name)) + QLatin1Char('/'); }

    FadeVideoJob job(const char *work, const QString &output, int position) const
    {
        return FadeVideoJob{output, folder(work), folder("program"), 250, position, {}};
    }

    // The preview as the window makes it, with the zoom and offsets fixed and the transparency swept.
    FadeVideoHooks hooks()
    {
        return FadeVideoHooks{
            [this](int value) {
                sliders.transparency = value;
                preview = composer.compose(sliders, 1.3);
            },
            [] {},
            [this] { return preview; },
            {},
            {},
            {},
        };
    }

    QTemporaryDir root;
    PreviewComposer composer;
    SliderPositions sliders{125, 130, 10, 20};
    QImage preview;
    StringConsoleLog log;
};

// The streamed video must be the window's export frame for frame, for either encoding, at an odd
// size (the encoder's conversion reads past the end of a row there) and at one whose converted rows
// need no padding (converted in place).
TEST_F(StreamedFadeVideo, DecodesToTheSameFramesAsTheExportThroughFiles)
{
    for (const QSize size : {QSize(97, 65), QSize(256, 144)}) {
        composer.setBase(gradient(size.width(), size.height(), 1));
        for (const char *extension : {".mp4", ".webm"}) {
            SCOPED_TRACE(extension + (" at " + std::to_string(size.width())));
            const QString fromFiles = root.filePath(QStringLiteral("files") + QLatin1String(extension));
            const QString streamed = root.filePath(QStringLiteral("stream") + QLatin1String(extension));
            ASSERT_TRUE(ExportFadeVideo(job("files", fromFiles, 240), hooks(), log)) << log.text.toStdString();
            ASSERT_TRUE(StreamFadeVideo(job("stream", streamed, 240), hooks(), log)) << log.text.toStdString();

            const QStringList expected = decodedFrameDigests(fromFiles);
            EXPECT_GE(expected.size(), 11);
            EXPECT_EQ(decodedFrameDigests(streamed), expected);
            EXPECT_TRUE(QDir(folder("stream")).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());
        }
    }
    EXPECT_EQ(sliders.transparency, 240);
}

TEST_F(StreamedFadeVideo, AnEncoderThatFailsOrStopsReadingIsAFailureWithItsReason)
{
    struct Case {
        const char *name;
        QByteArray script;   // the encoder put beside the program
        QString logged;
    };
    const Case cases[] = {
        {"fails", "#!/bin/sh\ncat > /dev/null\necho cannot encode\nexit 3\n",
         QStringLiteral("The encoder failed with exit status 3.")},
        // Ends at once with success, having read nothing: the frames never arrive.
        {"readsNothing", "#!/bin/sh\nexec 0<&-\nsleep 0.2\nexit 0\n",
         QStringLiteral("The encoder stopped reading frames before the last one.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile program(folder("program") + QStringLiteral("ffmpeg"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
        program.write(c.script);
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        log.text.clear();
        // Eleven frames of this size are far more than a pipe holds, so a reader that reads nothing
        // shows.
        composer.setBase(gradient(640, 480, 3));
        EXPECT_FALSE(StreamFadeVideo(job("stream", root.filePath(QStringLiteral("out.mp4")), 240), hooks(), log));
        EXPECT_TRUE(log.text.contains(c.logged)) << log.text.toStdString();
    }
}

TEST_F(StreamedFadeVideo, AnErrorDuringTheSweepStopsTheEncoderAndPassesOn)
{
    FadeVideoHooks failing = hooks();
    failing.setTransparency = [this](int value) {
        if (value == 245)
            throw std::runtime_error("picture gone");
        sliders.transparency = value;
        preview = composer.compose(sliders, 1.3);
    };
    EXPECT_THROW(StreamFadeVideo(job("stream", root.filePath(QStringLiteral("out.mp4")), 240), failing, log),
                 std::runtime_error);

    FadeVideoHooks resized = hooks();
    resized.currentPicture = [this] { return sliders.transparency == 250 ? preview : preview.copy(0, 0, 40, 40); };
    EXPECT_THROW(StreamFadeVideo(job("stream", root.filePath(QStringLiteral("out.mp4")), 240), resized, log),
                 std::runtime_error);
}

} // namespace
