// zentrova-cli video writing animated GIF, WebP and PNG, checked with the formats' own readers:
// ffprobe and ffmpeg for GIF and APNG, libwebp's animation decoder and webpmux for WebP. The exact
// frames they are held against are the command's own still compositions at each step of the sweep.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <webp/demux.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

// The command under test, its path given by the ZENTROVA_CLI macro that the build must define.
const QString cliProgram = QStringLiteral(ZENTROVA_CLI);
// Each step of the sweep is expected to last this long. Every frame's duration and the animation's
// total are checked against it.
constexpr int frameMs = 50;

// Runs the program to completion in folder, waiting with no timeout, and returns only its standard
// output. When status is given, the exit code is handed back for the caller to judge. Otherwise
// any nonzero exit is a test failure that reports standard error.
QByteArray run(const QString &program, const QStringList &arguments, const QString &folder = {}, int *status = nullptr)
{
    QProcess process;
    // An empty folder leaves the child in the test's own working directory.
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (status)
        *status = process.exitCode();
    else
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Every frame the decoder makes of file, as RGB pictures of size.
std::vector<QImage> ffmpegFrames(const QString &file, QSize size)
{
    // ffmpeg writes every decoded frame as packed rgb24 to standard output with no header, so
    // frames can only be told apart by their byte size.
    const QByteArray raw = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                                          QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                                          QStringLiteral("rgb24"), QStringLiteral("-")});
    // For example, 96x64 gives 96 * 64 * 3 = 18432 bytes per frame.
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3;
    std::vector<QImage> frames;
    // Only whole frames are taken and any trailing partial frame is dropped. 21 frames of 96x64
    // (387072 bytes) yield 21 pictures.
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
        QImage frame(size, QImage::Format_RGB888);
        // Copied row by row because QImage pads each scan line to four bytes. A 95-wide raw row is
        // 285 bytes, but the image line is 288.
        for (int y = 0; y < size.height(); ++y)
            memcpy(frame.scanLine(y), raw.constData() + at + qsizetype(y) * size.width() * 3, size_t(size.width()) * 3);
        frames.push_back(frame);
    }
    return frames;
}

// The common result of both probes, so one test body can judge GIF, APNG and WebP alike.
struct Animation {
    std::vector<QImage> frames;
    std::vector<int> durationsMs;
    int loopCount = -1; // 0 forever; -1 when the file says nothing (plays once)
};

Animation probeWithFfmpeg(const QString &file, QSize size)
{
    Animation animation;
    // The caller must pass the size, since raw output does not carry it.
    animation.frames = ffmpegFrames(file, size);
    // ffprobe prints one packet duration in seconds per line. Each is rounded to milliseconds, so
    // 0.05 becomes 50.
    const QString durations = QString::fromLatin1(run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                  QStringLiteral("-show_entries"), QStringLiteral("packet=duration_time"),
                                                  QStringLiteral("-of"), QStringLiteral("csv=p=0"), file}));
    for (const QString &line : durations.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        animation.durationsMs.push_back(int(std::lround(line.toDouble() * 1000)));
    // The loop count as each format stores it: GIF's NETSCAPE2.0 block, APNG's acTL chunk.
    QFile reading(file);
    reading.open(QIODevice::ReadOnly);
    const QByteArray bytes = reading.readAll();
    // A GIF without this block keeps loopCount at -1.
    if (const qsizetype at = bytes.indexOf("NETSCAPE2.0"); at >= 0)
        animation.loopCount = uchar(bytes.at(at + 14)) | uchar(bytes.at(at + 15)) << 8;
    // acTL holds the frame count and then the play count, both big-endian, after its four type
    // bytes. A play count of 1 is mapped to -1, so a once-playing APNG matches a GIF with no loop
    // block, and 0 (forever) stays 0.
    if (const qsizetype at = bytes.indexOf("acTL"); at >= 0) {
        const uint plays = uchar(bytes.at(at + 8)) << 24 | uchar(bytes.at(at + 9)) << 16 | uchar(bytes.at(at + 10)) << 8 | uchar(bytes.at(at + 11));
        animation.loopCount = plays == 1 ? -1 : int(plays);
    }
    return animation;
}

Animation probeWebP(const QString &file)
{
    QFile reading(file);
    reading.open(QIODevice::ReadOnly);
    const QByteArray bytes = reading.readAll();
    // The WebPData points into bytes rather than copying them. Declaring bytes before decoder
    // makes the decoder be destroyed first.
    const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // RGBA output matches the Format_RGBA8888 wrapping below.
    options.color_mode = MODE_RGBA;
    // The deleter frees the decoder on every return path, the early failure included.
    const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                                      WebPAnimDecoderDelete);
    Animation animation;
    // An unreadable file gives an empty Animation, so the caller's frame-count assertion then
    // fails as well.
    if (!decoder) {
        ADD_FAILURE() << "libwebp cannot read " << file.toStdString();
        return animation;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder.get(), &info);
    // Mapped like APNG's play count: 1 means play once and becomes -1.
    animation.loopCount = info.loop_count == 1 ? -1 : int(info.loop_count);
    int before = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t *pixels = nullptr;
        // end receives the timestamp at which the returned frame ends. Durations are differences
        // of successive timestamps, so 50, 100, 150 gives 50 each.
        int end = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &end))
            break;
        // The decoder owns pixels and reuses them on the next call. Converting to RGB888 yields an
        // image with its own data before that happens.
        animation.frames.push_back(QImage(pixels, int(info.canvas_width), int(info.canvas_height), QImage::Format_RGBA8888)
                                       .convertToFormat(QImage::Format_RGB888));
        animation.durationsMs.push_back(end - before);
        before = end;
    }
    // webpmux, the format's own tool, agrees on the frames and the loop.
    const QString muxInfo = QString::fromLatin1(run(QStringLiteral("webpmux"), {QStringLiteral("-info"), file}));
    // webpmux's report is matched as plain text, so its wording must stay exactly as written here.
    EXPECT_TRUE(muxInfo.contains(QStringLiteral("Number of frames: %1").arg(animation.frames.size()))) << muxInfo.toStdString();
    EXPECT_TRUE(muxInfo.contains(QStringLiteral("Loop Count : %1").arg(info.loop_count))) << muxInfo.toStdString();
    return animation;
}

// Mean and largest difference of two pictures' channels.
std::pair<double, int> difference(const QImage &a, const QImage &b)
{
    // Both are converted to RGB888, so alpha is ignored and channels line up byte for byte.
    const QImage left = a.convertToFormat(QImage::Format_RGB888), right = b.convertToFormat(QImage::Format_RGB888);
    // A size mismatch returns the worst possible score, which fails every tolerance in the cases.
    if (left.size() != right.size())
        return {255, 255};
    qint64 sum = 0;
    int largest = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width() * 3; ++x) {
            const int d = std::abs(int(left.constScanLine(y)[x]) - int(right.constScanLine(y)[x]));
            sum += d;
            largest = std::max(largest, d);
        }
    // The mean is taken over every channel value, for example 96 * 64 * 3 = 18432 values.
    return {double(sum) / (qint64(left.width()) * left.height() * 3), largest};
}

// Each test gets a fresh temporary folder holding the source pictures, plus its own cache of exact
// frames.
class AnimatedExportTest : public ::testing::Test
{
protected:
    QTemporaryDir root;
    QString folder;

    void SetUp() override
    {
        // The folder's name has a space. The commands run from root and name their files as "fade
        // out/...".
        folder = root.filePath(QStringLiteral("fade out"));
        QDir().mkpath(folder);
        // A "photo": smooth gradients with grain; and a flat two-colour logo on a flat ground.
        QImage photo(96, 64, QImage::Format_RGB32), overlay(80, 48, QImage::Format_RGB32);
        // The fixed seed makes the grain, and so every encoded frame, the same from run to run.
        QRandomGenerator random(7);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const int grain = int(random.bounded(8)); // a camera's fine grain
                // All channels stay within 0..255. Red peaks at 190 + 7 = 197, green at 189 + 7 =
                // 196, and blue falls no lower than 200 - 95 - 7 = 98.
                photo.setPixel(x, y, qRgb(x * 2 + grain, y * 3 + grain, 200 - x - grain));
                if (y < 48 && x < 80)
                    overlay.setPixel(x, y, qRgb(255 - y * 4, 90 + x + grain / 2, (x * y) % 256));
            }
        // A ground and a logo in flat colours; the case built from them expects an exact match,
        // even as a GIF.
        QImage ground(96, 64, QImage::Format_RGB32), logo(40, 30, QImage::Format_RGB32);
        ground.fill(qRgb(20, 40, 160));
        logo.fill(qRgb(250, 200, 0));
        for (int y = 10; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                logo.setPixel(x, y, qRgb(200, 0, 30));
        ASSERT_TRUE(photo.save(QDir(folder).filePath(QStringLiteral("photo.png"))));
        ASSERT_TRUE(overlay.save(QDir(folder).filePath(QStringLiteral("overlay.png"))));
        ASSERT_TRUE(ground.save(QDir(folder).filePath(QStringLiteral("ground.png"))));
        ASSERT_TRUE(logo.save(QDir(folder).filePath(QStringLiteral("logo.png"))));
        // One pixel short on each side, 95x63, so its rows have an odd byte length.
        ASSERT_TRUE(photo.copy(0, 0, 95, 63).save(QDir(folder).filePath(QStringLiteral("odd.png"))));
    }

    // The still picture the command composes at that transparency: the exact frame. Each is made
    // once per test.
    QImage exactFrame(const QString &base, const QString &overlay, int transparency)
    {
        // The key holds both pictures and the transparency, so a cached frame of one pair is never
        // served for another.
        const QString key = base + QLatin1Char('|') + overlay + QLatin1Char('|') + QString::number(transparency);
        if (const auto known = exactFrames.find(key); known != exactFrames.end())
            return known->second;
        // The file name depends only on the transparency, so different pairs overwrite it. That is
        // harmless, because it is read back immediately and the cache keeps the picture.
        const QString out = QDir(folder).filePath(QStringLiteral("exact %1.png").arg(transparency));
        // Run from root, like the video command, so the same relative paths resolve.
        run(cliProgram, {QStringLiteral("compose"), base, overlay, QStringLiteral("-o"), out, QStringLiteral("--transparency"),
                         QString::number(transparency)},
            root.path());
        return exactFrames[key] = QImage(out).convertToFormat(QImage::Format_RGB888);
    }

private:
    // Composed frames keyed by base, overlay and transparency.
    std::map<QString, QImage> exactFrames;
};

struct Case {
    const char *output;
    const char *base;
    const char *overlay;
    QStringList options;
    // The loop count as the probes report it: 0 forever, -1 play once.
    int loopCount;
    double meanWithin;  // mean difference allowed against the exact frames
    int largestWithin;  // largest single difference allowed
    // The size ffmpeg decodes at. WebP files report their own canvas size instead.
    QSize size = QSize(96, 64);
};

TEST_F(AnimatedExportTest, AnimationsHoldTheVideosFramesAtItsRate)
{
    // The sweep goes down one step per frame from 250, so 250 - position + 1 frames.
    const int position = 230; // 21 frames: 250 down to 230
    const Case cases[] = {
        {"fade.apng", "photo.png", "overlay.png", {}, 0, 0.0, 0},
        {"fade.webp", "photo.png", "overlay.png", {}, 0, 3.0, 255},
        {"lossless.webp", "photo.png", "overlay.png", {QStringLiteral("--quality"), QStringLiteral("100"), QStringLiteral("--play-once")}, -1, 0.0, 0},
        {"fade.gif", "photo.png", "overlay.png", {}, 0, 6.0, 255},
        {"once.gif", "photo.png", "overlay.png", {QStringLiteral("--play-once")}, -1, 6.0, 255},
        {"logo.gif", "ground.png", "logo.png", {}, 0, 0.0, 0},
        {"once.apng", "ground.png", "logo.png", {QStringLiteral("--play-once")}, -1, 0.0, 0},
        // Rows of an odd width, which pictures in memory pad.
        {"odd.apng", "odd.png", "overlay.png", {}, 0, 0.0, 0, QSize(95, 63)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const QString base = QStringLiteral("fade out/") + QLatin1String(c.base);
        const QString overlay = QStringLiteral("fade out/") + QLatin1String(c.overlay);
        const QString output = QDir(folder).filePath(QLatin1String(c.output));
        // From the folder above, with a name that has a space in it, as a user types it.
        run(cliProgram, QStringList{QStringLiteral("video"), base, overlay, QStringLiteral("-o"), output, QStringLiteral("--transparency"),
                                    QString::number(position)} + c.options,
            root.path());
        // WebP is read by libwebp; GIF and APNG are read by ffmpeg at the case's size.
        const bool webp = output.endsWith(QLatin1String(".webp"));
        const Animation animation = webp ? probeWebP(output) : probeWithFfmpeg(output, c.size);
        // An ASSERT failure ends the whole test, so the cases after it do not run.
        ASSERT_EQ(animation.frames.size(), size_t(250 - position + 1));
        ASSERT_EQ(animation.durationsMs.size(), animation.frames.size());
        int total = 0;
        for (const int duration : animation.durationsMs) {
            EXPECT_EQ(duration, frameMs);
            total += duration;
        }
        EXPECT_EQ(total, (250 - position + 1) * frameMs);
        EXPECT_EQ(animation.loopCount, c.loopCount);
        // Every step of the sweep, the mixed ones in the middle too, against its exact frame.
        for (size_t index = 0; index < animation.frames.size(); ++index) {
            // Frame 0 is transparency 250 and frame 20 is 230.
            const int transparency = 250 - int(index);
            // The three picture pairs share the cache, so each compose runs once per pair and
            // transparency.
            const auto [mean, largest] = difference(animation.frames[index], exactFrame(base, overlay, transparency));
            EXPECT_LE(mean, c.meanWithin) << "at transparency " << transparency;
            EXPECT_LE(largest, c.largestWithin) << "at transparency " << transparency;
        }
    }
}

// Checks each format's output dimensions for a given --width, then compares the last APNG frame
// with a smoothly scaled exact frame.
TEST_F(AnimatedExportTest, WidthScalesEveryFrameKeepingTheAspect)
{
    // The animation keeps the asked width; the video takes both sides down to even numbers.
    const struct {
        const char *output;
        const char *width;
        QSize size;
    } cases[] = {{"small.apng", "45", QSize(45, 30)}, {"small.mp4", "45", QSize(44, 30)}, {"small.gif", "48", QSize(48, 32)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        const QString output = QDir(folder).filePath(QLatin1String(c.output));
        run(cliProgram, {QStringLiteral("video"), QStringLiteral("fade out/photo.png"), QStringLiteral("fade out/overlay.png"), QStringLiteral("-o"),
                         output, QStringLiteral("--transparency"), QStringLiteral("245"), QStringLiteral("--width"), QLatin1String(c.width)},
            root.path());
        // ffprobe prints the stream's "width,height" on one line.
        const QString size = QString::fromLatin1(run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                                          QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                                                                          QStringLiteral("csv=p=0"), output}))
                                 .trimmed();
        EXPECT_EQ(size, QStringLiteral("%1,%2").arg(c.size.width()).arg(c.size.height()));
    }
    // The last frame against the exact one scaled by the same kind of filter: close, not equal.
    const std::vector<QImage> frames = ffmpegFrames(QDir(folder).filePath(QStringLiteral("small.apng")), QSize(45, 30));
    ASSERT_EQ(frames.size(), 6u);
    // The last frame is transparency 245, scaled with Qt's smooth filter, which is why only a mean
    // within 8 is required.
    const QImage exact = exactFrame(QStringLiteral("fade out/photo.png"), QStringLiteral("fade out/overlay.png"), 245)
                             .scaled(45, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(difference(frames.back(), exact).first, 8.0);
}

TEST_F(AnimatedExportTest, ShapeOptionsAreForTheVideoCommand)
{
    // Passing status keeps a nonzero exit from counting as a failure, so its exact value can be
    // checked.
    int status = 0;
    run(cliProgram, {QStringLiteral("compose"), QStringLiteral("fade out/photo.png"), QStringLiteral("fade out/overlay.png"), QStringLiteral("-o"),
                     QStringLiteral("x.png"), QStringLiteral("--play-once")},
        root.path(), &status);
    // compose refuses --play-once with exit status 2.
    EXPECT_EQ(status, 2);
    // The video command refuses --quality 101 with the same status.
    run(cliProgram, {QStringLiteral("video"), QStringLiteral("fade out/photo.png"), QStringLiteral("fade out/overlay.png"), QStringLiteral("-o"),
                     QStringLiteral("x.gif"), QStringLiteral("--quality"), QStringLiteral("101")},
        root.path(), &status);
    EXPECT_EQ(status, 2);
}

} // namespace
