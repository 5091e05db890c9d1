// zentrova-cli batch on a manifest of picture rows (and a few video rows), with one row at a time
// (-j 1) against two (-j 2), as whole program runs in the same run; the same rows with pictures
// of their own (no two rows share a file, so none is decoded once for several rows); and the
// program's peak memory
// for a manifest of 1,000 rows against one of 100,000, which stays the same because rows are
// streamed. Wall time: the rows run on worker threads and the encoder is a child process.
// With ZENTROVA_BASELINE_CLI naming another build of zentrova-cli (an older one, say), the same
// batch runs with it too, taking turns, and the throughputs are compared.
// Run with: tools/bench batch

#include "benchreporter.h"
#include "childrun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int pictureRows = 100;
constexpr int videoRows = 2;

QImage gradient(int width, int height, int seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x + seed * 40) % 256, (y + seed * 90) % 256, (x ^ y) % 256));
    }
    return picture;
}

// Runs zentrova-cli (or another build of it) with arguments, silenced.
ChildRun runCli(const std::vector<QByteArray> &arguments, const char *program = ZENTROVA_CLI)
{
    std::vector<QByteArray> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunChild(command);
}

void writeFile(const QString &fileName, const QByteArray &text)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    const QDir folder(root.path());
    gradient(1280, 720, 1).save(folder.filePath(QStringLiteral("base.png")));
    gradient(640, 480, 2).save(folder.filePath(QStringLiteral("overlay.png")));
    folder.mkdir(QStringLiteral("out"));

    QByteArray manifest = "base,overlay,output,transparency,x,kind\n";
    for (int i = 0; i < pictureRows; ++i)
        manifest += "base.png,overlay.png,out/" + QByteArray::number(i) + (i % 2 ? ".jpg," : ".png,") + QByteArray::number(i % 251) + ","
                    + QByteArray::number(i % 60) + ",picture\n";
    for (int i = 0; i < videoRows; ++i)
        manifest += "base.png,overlay.png,out/v" + QByteArray::number(i) + ".mp4,200,10,video\n";
    const QByteArray manifestFile = QFile::encodeName(folder.filePath(QStringLiteral("manifest.csv")));
    writeFile(QString::fromLocal8Bit(manifestFile), manifest);
    // Each picture row with a copy of its own of both pictures.
    QByteArray distinct = "base,overlay,output,transparency,x,kind\n";
    for (int i = 0; i < pictureRows; ++i) {
        const QByteArray number = QByteArray::number(i);
        QFile::copy(folder.filePath(QStringLiteral("base.png")), folder.filePath(QStringLiteral("base%1.png").arg(i)));
        QFile::copy(folder.filePath(QStringLiteral("overlay.png")), folder.filePath(QStringLiteral("overlay%1.png").arg(i)));
        distinct += "base" + number + ".png,overlay" + number + ".png,out/d" + number + (i % 2 ? ".jpg," : ".png,")
                    + QByteArray::number(i % 251) + "," + QByteArray::number(i % 60) + ",picture\n";
    }
    const QByteArray distinctFile = QFile::encodeName(folder.filePath(QStringLiteral("distinct.csv")));
    writeFile(QString::fromLocal8Bit(distinctFile), distinct);

    for (const int jobs : {1, 2}) {
        benchmark::RegisterBenchmark(("Batch/j" + std::to_string(jobs)).c_str(), [&, jobs](benchmark::State &state) {
            for (auto _ : state) {
                if (runCli({"batch", manifestFile, "-j", QByteArray::number(jobs)}).status != 0)
                    state.SkipWithError("the batch failed");
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    }
    benchmark::RegisterBenchmark("Distinct/j2", [&](benchmark::State &state) {
        for (auto _ : state) {
            if (runCli({"batch", distinctFile, "-j", "2"}).status != 0)
                state.SkipWithError("the batch failed");
        }
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    const QByteArray baseline = qgetenv("ZENTROVA_BASELINE_CLI");
    if (!baseline.isEmpty()) {
        for (const bool own : {false, true}) {
            benchmark::RegisterBenchmark(own ? "BaselineDistinct/j2" : "Baseline/j2", [&, own](benchmark::State &state) {
                for (auto _ : state) {
                    if (runCli({"batch", own ? distinctFile : manifestFile, "-j", "2"}, baseline.constData()).status != 0)
                        state.SkipWithError("the baseline's batch failed");
                }
            })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
        }
    }

    // Every row skipped, since its output exists: what is left is reading rows and reporting them.
    folder.mkdir(QStringLiteral("long"));
    writeFile(folder.filePath(QStringLiteral("long/done.png")), "x");
    long peak[2] = {};
    const int lengths[2] = {1'000, 100'000};
    for (int i = 0; i < 2; ++i) {
        QByteArray rows = "base,overlay,output\n";
        for (int row = 0; row < lengths[i]; ++row)
            rows += "../base.png,../overlay.png,done.png\n";
        const QByteArray file = QFile::encodeName(folder.filePath(QStringLiteral("long/manifest%1.csv").arg(lengths[i])));
        writeFile(QString::fromLocal8Bit(file), rows);
        const QByteArray report = QFile::encodeName(folder.filePath(QStringLiteral("long/report.jsonl")));
        benchmark::RegisterBenchmark(("SkippedRows/" + std::to_string(lengths[i])).c_str(), [&, file, report, i](benchmark::State &state) {
            for (auto _ : state) {
                const ChildRun run = runCli({"batch", file, "--skip-existing", "--report", report});
                if (run.status != 0)
                    state.SkipWithError("the batch failed");
                peak[i] = std::max(peak[i], run.peakKilobytes);
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runInterleavedBenchmarks(argc, argv, reporter))
        return 1;

    const double one = reporter.secondsOf("Batch/j1");
    const double two = reporter.secondsOf("Batch/j2");
    if (one > 0 && two > 0)
        std::printf("\n%d picture and %d video rows: -j 1 %.2f s, -j 2 %.2f s: %.2fx faster with two (best of each)\n",
                    pictureRows, videoRows, one, two, one / two);
    for (const bool own : {false, true}) {
        const double old = reporter.spreadOf(own ? "BaselineDistinct/j2" : "Baseline/j2").median;
        const double now = reporter.spreadOf(own ? "Distinct/j2" : "Batch/j2").median;
        if (old > 0 && now > 0)
            std::printf("-j 2 medians%s: this build %.2f s, the baseline %.2f s: throughput %.2fx the baseline's\n",
                        own ? ", every row with pictures of its own" : "", now, old, old / now);
    }
    if (peak[0] > 0 && peak[1] > 0)
        std::printf("Peak memory: %d rows %ld KiB, %d rows %ld KiB: %.2fx\n", lengths[0], peak[0], lengths[1], peak[1],
                    double(peak[1]) / double(peak[0]));
    return 0;
}
