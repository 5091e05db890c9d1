// zentrova-cli compose of two 4K JPEGs (the sample pictures scaled to 3840 x 2160) into a PNG,
// against the same into a BMP (close to the cost of decoding, blending and writing the bytes at
// all) and against ImageMagick's blend of the same two files into a PNG, when ImageMagick's
// convert is installed (tools/bench installs it). Repetitions run interleaved; each prints the
// median and the spread, then the ratios of the medians. Before that, one compose runs alone and
// its peak memory (by /usr/bin/time) is printed per base pixel. Run with: tools/bench export

#include "compositing/graphicsaver.h"

#include "benchreporter.h"
#include "samplepictures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QSize size(3840, 2160);
    const QString base = root.filePath(QStringLiteral("base.jpg"));
    const QString overlay = root.filePath(QStringLiteral("overlay.jpg"));
    SaveSamplePictures(size, base, overlay);
    const QString png = root.filePath(QStringLiteral("blend.png"));
    const QString bmp = root.filePath(QStringLiteral("blend.bmp"));
    const QString magickPng = root.filePath(QStringLiteral("magick.png"));

    // Measured by /usr/bin/time: a child of this process would count this process's own memory,
    // which it shares until it starts the program, in its peak.
    const QString timer = QStringLiteral("/usr/bin/time");
    if (QFileInfo(timer).isExecutable()) {
        QProcess timed;
        timed.start(timer, {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral(ZENTROVA_CLI), QStringLiteral("compose"),
                            base, overlay, QStringLiteral("-o"), png});
        if (!timed.waitForFinished(-1) || timed.exitCode() != 0) {
            std::fprintf(stderr, "zentrova-cli compose failed.\n");
            return 1;
        }
        const double peakKiB = QString::fromLatin1(timed.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1).toDouble();
        const double basePixels = double(size.width()) * size.height();
        std::printf("Peak memory of zentrova-cli compose %dx%d to PNG (/usr/bin/time): %.1f MB, %.2f bytes per base pixel\n\n",
                    size.width(), size.height(), peakKiB / 1024.0, peakKiB * 1024.0 / basePixels);
    } else {
        std::printf("/usr/bin/time is not installed: no peak memory.\n\n");
    }

    const auto cli = [&](const QString &output) {
        return [&, output](benchmark::State &state) {
            for (auto _ : state)
                if (!run(QStringLiteral(ZENTROVA_CLI), {QStringLiteral("compose"), base, overlay, QStringLiteral("-o"), output}))
                    state.SkipWithError("zentrova-cli failed");
        };
    };
    benchmark::RegisterBenchmark("CliPng/3840x2160", cli(png))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
    benchmark::RegisterBenchmark("CliBmp/3840x2160", cli(bmp))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (!convert.isEmpty()) {
        benchmark::RegisterBenchmark("ImageMagickPng/3840x2160", [&](benchmark::State &state) {
            for (auto _ : state)
                if (!run(convert, {base, overlay, QStringLiteral("-compose"), QStringLiteral("blend"), QStringLiteral("-define"),
                                   QStringLiteral("compose:args=50"), QStringLiteral("-composite"), magickPng}))
                    state.SkipWithError("convert failed");
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
    } else {
        std::printf("ImageMagick's convert is not installed: no comparison with it.\n");
    }

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runInterleavedBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nMedian (fastest - slowest):\n");
    for (const char *name : {"CliPng", "CliBmp", "ImageMagickPng"}) {
        const auto spread = reporter.spreadOf(std::string(name) + "/3840x2160");
        if (spread.median > 0)
            std::printf("  %-15s %.2f s (%.2f - %.2f)\n", name, spread.median, spread.min, spread.max);
    }
    const double ours = reporter.spreadOf("CliPng/3840x2160").median;
    const double bmpMedian = reporter.spreadOf("CliBmp/3840x2160").median;
    const double magick = reporter.spreadOf("ImageMagickPng/3840x2160").median;
    if (ours > 0 && bmpMedian > 0)
        std::printf("PNG against BMP: %.2fx\n", ours / bmpMedian);
    if (ours > 0 && magick > 0)
        std::printf("PNG against ImageMagick: %.2fx\n", ours / magick);
    return 0;
}
