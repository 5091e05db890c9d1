// Writing one video frame: the fast PNG setting against Qt's default PNG level, on a picture the
// size of the sample preview. The summary gives the ratio of their CPU times from the same run
// (wall time swings on a machine shared with other builds).

#include "video/framefiles.h"

#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Smooth shading with some grain: about as hard to compress as a blended photograph.
QImage preview()
{
    QImage picture(715, 715, QImage::Format_BGR888);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        uchar *row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int grain = int(noise.bounded(16));
            row[3 * x] = uchar((x / 3 + grain) & 0xff);
            row[3 * x + 1] = uchar((y / 3 + grain) & 0xff);
            row[3 * x + 2] = uchar(((x + y) / 6 + grain) & 0xff);
        }
    }
    return picture;
}

void FastFrame(benchmark::State &state)
{
    const QImage picture = preview();
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("1.png"));
    for (auto _ : state)
        writeFrame(picture, name);
}

void DefaultPng(benchmark::State &state)
{
    const QImage picture = preview();
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("1.png"));
    for (auto _ : state) {
        QImageWriter writer(name, "png");
        benchmark::DoNotOptimize(writer.write(picture));
    }
}

BENCHMARK(FastFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultPng)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (seconds.count("FastFrame") && seconds.count("DefaultPng"))
            GetOutputStream() << "fast frame / default PNG, CPU time: " << seconds["FastFrame"] / seconds["DefaultPng"]
                              << '\n';
    }

private:
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
