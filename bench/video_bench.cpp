// The fade at the default position (126 frames) of the sample pictures, made in one run by
// zentrova-cli, which streams its frames to the encoder, and by the encoder alone turning the
// window's frames, already on disk as PNG, into the same file with the same filters; the video
// (MP4) also by the window, from the menu command to the encoder's end and the frames' removal,
// and by the encoder alone from the very yuv420p frames zentrova-cli streams to it, ready in one
// YUV4MPEG2 file, with the same options and environment: the encoder's own share of zentrova-cli's time.
// With ZENTROVA_BASELINE_CLI naming another build of zentrova-cli (an older one, say), its video
// runs too, taking turns, against the same encoder alone.
// The video at 715 x 715, 1920 x 1080 and 3840 x 2160; the animations (GIF, WebP, APNG) at the
// first two, the sizes people share. Each prints the median and the spread of its repetitions,
// which run interleaved, and the ratios to the encoder alone. Wall time: frames are written on
// worker threads and the encoder is a child process. Run with: tools/bench video
// (--benchmark_filter=1920 for one size, =gif for one kind; --benchmark_repetitions=N for fewer
// than the 5 of a video and the 3 of an animation: an APNG at 1920 x 1080 takes minutes)

#include "app/appform.h"
#include "app/pictureloadcontroller.h"
#include "base/identity.h"
#include "windowkit/zentrovaapplication.h"
#include "compositing/graphicsaver.h"
#include "platform/consoleprocess.h"
#include "video/consolerunner.h"
#include "video/encodercommand.h"
#include "video/encoderenvironment.h"
#include "video/framefiles.h"
#include "video/yuvframeconverter.h"

#include "benchprompts.h"
#include "benchreporter.h"
#include "benchwindow.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The encoder's output is not part of what is measured.
class DiscardingLog : public ConsoleLog
{
public:
    void appendLine(const QString &) override {}
    void appendText(const QString &) override {}
};

struct OutputKind {
    std::string name;   // the output file's extension
    int sizes;          // how many of the sizes, from the smallest
    bool window;        // made by the window too
    int repetitions;
};

struct VideoSize {
    std::string name;
    QSize size;
    QString base;
    QString overlay;
    QString frames;   // the window's frames, for the encoder alone
    QString raw;      // the same frames as the encoder's yuv420p input, in one YUV4MPEG2 file
};

} // namespace

int main(int argc, char **argv)
{
    UseOffscreenPlatformUnlessNamed();
    ZentrovaApplication app(argc, argv);
    BenchPrompts prompts;
    QTemporaryDir root;
    for (const char *name : {"work", "out"})
        QDir(root.path()).mkdir(QString::fromLatin1(name));
    const QString workFolder = root.filePath(QStringLiteral("work")) + QLatin1Char('/');
    const auto output = [&root](const char *way, const std::string &kind) {
        return root.filePath(QStringLiteral("out/%1.%2").arg(QString::fromLatin1(way), QString::fromStdString(kind)));
    };
    // The window writes its frames before the encoder starts, the animations as the video: its
    // encoding is the encoder alone's, so only the video measures it.
    const std::vector<OutputKind> kinds = {{"mp4", 3, true, 5}, {"gif", 2, false, 3}, {"webp", 2, false, 3}, {"apng", 2, false, 3}};
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;

    TAppForm form;
    if (!ShowQuietWindow(form))
        return 1;
    AppIdentity identity = appIdentity();
    identity.workFolder = workFolder;
    setAppIdentity(identity);
    prompts.saveAnswer = output("window", "mp4");
    auto *transparency = form.findChild<QSlider *>(QStringLiteral("TrackBar1"));
    // The window loads its pictures off the main thread; the benchmark waits for them, untimed.
    const auto loadPictures = [&form](const QString &base, const QString &overlay) {
        form.LoadImage1(base);
        form.LoadImage2(overlay);
        if (!QTest::qWaitFor([&form] { return !form.pictureLoads()->loading(); }, 120'000))
            std::fprintf(stderr, "The pictures did not load.\n");
    };

    const QImage sampleBase(QStringLiteral(":/pictures/sample_base.jpg"));
    const QImage sampleOverlay(QStringLiteral(":/pictures/sample_overlay.jpg"));
    std::vector<VideoSize> sizes = {{"715x715", {715, 715}, {}, {}, {}, {}},
                                    {"1920x1080", {1920, 1080}, {}, {}, {}, {}},
                                    {"3840x2160", {3840, 2160}, {}, {}, {}, {}}};
    for (VideoSize &video : sizes) {
        const QString prefix = root.filePath(QString::fromStdString(video.name));
        video.base = prefix + QStringLiteral("-base.jpg");
        video.overlay = prefix + QStringLiteral("-overlay.jpg");
        video.frames = prefix + QStringLiteral("-frames/");
        video.raw = prefix + QStringLiteral("-frames.y4m");
        SaveGraphicAs(sampleBase.scaled(video.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "jpg", video.base);
        SaveGraphicAs(sampleOverlay.scaled(video.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "jpg", video.overlay);
        QDir().mkpath(video.frames);
    }
    // The window's frames for the encoder alone are made only for the sizes that run, untimed.
    const auto prepareFrames = [&](const VideoSize &video) {
        if (QFile::exists(frameFileName(video.frames, 1)))
            return;
        loadPictures(video.base, video.overlay);
        const int position = transparency->value();
        const FrameStorage storage = frameStorageIn(video.frames, video.size, transparency->maximum() - position + 1);
        int number = 0;
        for (int value = transparency->maximum(); value >= position; --value) {
            transparency->setValue(value);
            writeFrame(form.previewPicture(), frameFileName(video.frames, ++number), storage);
        }
    };

    // The raw frames are the frame files converted as zentrova-cli converts its frames, untimed.
    const auto prepareRawFrames = [&](const VideoSize &video) {
        if (QFile::exists(video.raw))
            return;
        prepareFrames(video);
        QFile raw(video.raw);
        if (!raw.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "Cannot write %s.\n", qPrintable(video.raw));
            return;
        }
        YuvFrameConverter converter(video.size);
        for (int number = 1; QFile::exists(frameFileName(video.frames, number)); ++number)
            converter.writeFrame(QImage(frameFileName(video.frames, number)).convertToFormat(QImage::Format_BGR888), raw);
    };

    const QString baseline = qEnvironmentVariable("ZENTROVA_BASELINE_CLI");
    for (const OutputKind &kind : kinds) {
        for (int sizeIndex = 0; sizeIndex < kind.sizes; ++sizeIndex) {
            const VideoSize &video = sizes[size_t(sizeIndex)];
            const std::string suffix = "/" + kind.name + "/" + video.name;
            const QString exported = output("window", kind.name);
            const QString streamed = output("cli", kind.name);
            const QString encoded = output("encoder", kind.name);
            std::vector<benchmark::internal::Benchmark *> made;
            if (kind.window)
                made.push_back(benchmark::RegisterBenchmark(("Window" + suffix).c_str(), [&, exported](benchmark::State &state) {
                    loadPictures(video.base, video.overlay);
                    for (auto _ : state) {
                        QFile::remove(exported);
                        form.ExporttoVideo1Click();
                    }
                    if (!QFile::exists(exported))
                        state.SkipWithError("no video was written");
                }));

            made.push_back(benchmark::RegisterBenchmark(("Cli" + suffix).c_str(), [&, streamed](benchmark::State &state) {
                for (auto _ : state) {
                    QProcess cli;
                    cli.start(QStringLiteral(ZENTROVA_CLI), {QStringLiteral("video"), video.base, video.overlay,
                                                             QStringLiteral("-o"), streamed});
                    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
                        state.SkipWithError("zentrova-cli failed");
                }
            }));

            if (kind.window && !baseline.isEmpty())
                made.push_back(benchmark::RegisterBenchmark(("Baseline" + suffix).c_str(), [&, streamed](benchmark::State &state) {
                    for (auto _ : state) {
                        QProcess cli;
                        cli.start(baseline, {QStringLiteral("video"), video.base, video.overlay, QStringLiteral("-o"), streamed});
                        if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
                            state.SkipWithError("the baseline's zentrova-cli failed");
                    }
                }));

            made.push_back(benchmark::RegisterBenchmark(("EncoderAlone" + suffix).c_str(), [&, encoded](benchmark::State &state) {
                prepareFrames(video);
                DiscardingLog log;
                for (auto _ : state) {
                    if (RunConsoleCommand(EncoderCommand(encoded), video.frames, log) != 0)
                        state.SkipWithError("the encoder failed");
                }
            }));
            if (kind.window)
                made.push_back(benchmark::RegisterBenchmark(("EncoderAloneRaw" + suffix).c_str(), [&, encoded](benchmark::State &state) {
                    prepareRawFrames(video);
                    DiscardingLog log;
                    const QString command = StreamEncoderCommand(encoded, YuvFrameConverter::encoderInputOptions(), {})
                                            + QStringLiteral(" < ") + quoteForInterpreter(video.raw);
                    for (auto _ : state) {
                        if (RunConsoleCommand(command, root.path(), log, {}, encoderEnvironment()) != 0)
                            state.SkipWithError("the encoder failed");
                    }
                }));
            for (benchmark::internal::Benchmark *benchmark : made) {
                benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
                if (!repetitionsGiven)
                    benchmark->Repetitions(kind.repetitions);
            }
        }
    }

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runInterleavedBenchmarks(argc, argv, reporter))
        return 1;
    for (const VideoSize &video : sizes) {
        removeFrames(video.frames);
        QFile::remove(video.raw);
    }

    std::printf("\nMedian (fastest - slowest) of each, and the median against the encoder alone on the same frames:\n");
    for (const OutputKind &kind : kinds) {
        for (int sizeIndex = 0; sizeIndex < kind.sizes; ++sizeIndex) {
            const std::string suffix = "/" + kind.name + "/" + sizes[size_t(sizeIndex)].name;
            const auto encoder = reporter.spreadOf("EncoderAlone" + suffix);
            if (encoder.median > 0) {
                std::printf("  %s: encoder alone %.2f s (%.2f - %.2f)\n", suffix.c_str() + 1, encoder.median, encoder.min,
                            encoder.max);
                for (const char *way : {"Window", "Cli"}) {
                    const auto spread = reporter.spreadOf(way + suffix);
                    if (spread.median > 0)
                        std::printf("    %-6s %.2f s (%.2f - %.2f): %.2fx\n", way, spread.median, spread.min, spread.max,
                                    spread.median / encoder.median);
                }
            }
            const auto raw = reporter.spreadOf("EncoderAloneRaw" + suffix);
            if (raw.median <= 0)
                continue;
            std::printf("  %s: encoder alone on the ready yuv420p frames %.2f s (%.2f - %.2f)\n", suffix.c_str() + 1, raw.median,
                        raw.min, raw.max);
            for (const char *way : {"Cli", "Baseline"}) {
                const auto spread = reporter.spreadOf(way + suffix);
                if (spread.median > 0)
                    std::printf("    %-8s %.2f s (%.2f - %.2f): %.2fx\n", way, spread.median, spread.min, spread.max,
                                spread.median / raw.median);
            }
        }
    }
    return 0;
}
