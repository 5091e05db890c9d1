// The fade video at the default position (126 frames) of the sample pictures, scaled to 715 x 715,
// 1920 x 1080 and 3840 x 2160, made three ways in one run: by the window, from the menu command to
// the encoder's end and the frames' removal; by zentrova-cli, which streams its frames to the
// encoder; and by the encoder alone turning the window's frames, already on disk, into the same
// kind of video. Each prints the median and the spread of its repetitions, which run interleaved,
// and the two ratios to the encoder alone. Wall time: frames are written on worker threads and the
// encoder is a child process. Run with: tools/bench video (--benchmark_filter=1920 for one size)

#include "app/appform.h"
#include "app/pictureloadcontroller.h"
#include "base/identity.h"
#include "windowkit/zentrovaapplication.h"
#include "compositing/graphicsaver.h"
#include "video/consolerunner.h"
#include "video/encodercommand.h"
#include "video/framefiles.h"

#include "benchprompts.h"
#include "benchreporter.h"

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

struct VideoSize {
    std::string name;
    QSize size;
    QString base;
    QString overlay;
    QString frames;   // the window's frames, for the encoder alone
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZentrovaApplication app(argc, argv);
    BenchPrompts prompts;
    QTemporaryDir root;
    for (const char *name : {"work", "out"})
        QDir(root.path()).mkdir(QString::fromLatin1(name));
    const QString workFolder = root.filePath(QStringLiteral("work")) + QLatin1Char('/');
    const QString exported = root.filePath(QStringLiteral("out/export.mp4"));
    const QString streamed = root.filePath(QStringLiteral("out/cli.mp4"));
    const QString encoded = root.filePath(QStringLiteral("out/encoder.mp4"));

    TAppForm form;
    form.Timer1->stop();
    form.TimerChecker->stop();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "The main window did not appear.\n");
        return 1;
    }
    AppIdentity identity = appIdentity();
    identity.workFolder = workFolder;
    setAppIdentity(identity);
    prompts.saveAnswer = exported;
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
    std::vector<VideoSize> sizes = {{"715x715", {715, 715}, {}, {}, {}},
                                    {"1920x1080", {1920, 1080}, {}, {}, {}},
                                    {"3840x2160", {3840, 2160}, {}, {}, {}}};
    for (VideoSize &video : sizes) {
        const QString prefix = root.filePath(QString::fromStdString(video.name));
        video.base = prefix + QStringLiteral("-base.jpg");
        video.overlay = prefix + QStringLiteral("-overlay.jpg");
        video.frames = prefix + QStringLiteral("-frames/");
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

    for (const VideoSize &video : sizes) {
        benchmark::RegisterBenchmark(("Window/" + video.name).c_str(), [&](benchmark::State &state) {
            loadPictures(video.base, video.overlay);
            for (auto _ : state) {
                QFile::remove(exported);
                form.ExporttoVideo1Click();
            }
            if (!QFile::exists(exported))
                state.SkipWithError("no video was written");
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

        benchmark::RegisterBenchmark(("Cli/" + video.name).c_str(), [&](benchmark::State &state) {
            for (auto _ : state) {
                QProcess cli;
                cli.start(QStringLiteral(ZENTROVA_CLI), {QStringLiteral("video"), video.base, video.overlay,
                                                         QStringLiteral("-o"), streamed});
                if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
                    state.SkipWithError("zentrova-cli failed");
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

        benchmark::RegisterBenchmark(("EncoderAlone/" + video.name).c_str(), [&](benchmark::State &state) {
            prepareFrames(video);
            DiscardingLog log;
            for (auto _ : state) {
                if (RunConsoleCommand(EncoderCommand(encoded), video.frames, log) != 0)
                    state.SkipWithError("the encoder failed");
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
    }

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runInterleavedBenchmarks(argc, argv, reporter))
        return 1;
    for (const VideoSize &video : sizes)
        removeFrames(video.frames);

    std::printf("\nMedian (fastest - slowest) of each, and the median against the encoder alone on the same frames:\n");
    for (const VideoSize &video : sizes) {
        const auto encoder = reporter.spreadOf("EncoderAlone/" + video.name);
        if (encoder.median <= 0)
            continue;
        std::printf("  %s: encoder alone %.2f s (%.2f - %.2f)\n", video.name.c_str(), encoder.median, encoder.min, encoder.max);
        for (const char *way : {"Window", "Cli"}) {
            const auto spread = reporter.spreadOf(way + ("/" + video.name));
            if (spread.median > 0)
                std::printf("    %-6s %.2f s (%.2f - %.2f): %.2fx\n", way, spread.median, spread.min, spread.max,
                            spread.median / encoder.median);
        }
    }
    return 0;
}
