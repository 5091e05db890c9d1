// Loading a picture through the decoding helper (a fresh locked-down child per picture, pixels back
// in a sealed memory file) against decoding it in this process with the same loader, as the
// program did before: a 45-megapixel camera JPEG and a 715 x 715 PNG (the size of the sample
// pictures). Wall time, since the work happens in another process; repetitions interleaved. Also
// what a child costs on its own (a 1 x 1 PNG) and what starting the helper costs, once per
// process. On a machine whose cores are all busy the wall time of the extra processes' hand-overs
// grows with the load, so the processor time all processes spent per picture is compared too.
// Run with: tools/bench load

#include "compositing/decoderclient.h"
#include "compositing/graphicsaver.h"
#include "compositing/pictureloader.h"
#include "decoder/loaderlist.h"

#include "benchreporter.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <QList>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The file decoded here by its loader, as LoadPicture did in this process.
QImage loadInProcess(const QString &path, const char *loader)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FormatLoaderNamed(loader)->load(file).image;
}

// Processor seconds of this process, of the helper and of the children it has reaped.
double processorSeconds()
{
    rusage own{};
    getrusage(RUSAGE_SELF, &own);
    double seconds = double(own.ru_utime.tv_sec + own.ru_stime.tv_sec) + double(own.ru_utime.tv_usec + own.ru_stime.tv_usec) / 1e6;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(DecoderClient::installed().helperProcessId()));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The fields after the command name, which may hold spaces, start after its closing bracket.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 14) {
            double ticks = 0;
            for (int i = 11; i <= 14; ++i)
                ticks += fields[i].toDouble();
            seconds += ticks / double(sysconf(_SC_CLK_TCK));
        }
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir root;
    const QImage sample(QStringLiteral(":/pictures/sample_base.jpg"));
    const QString camera = root.filePath(QStringLiteral("camera.jpg"));
    SaveGraphicAs(sample.scaled(8256, 5504, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "jpg", camera);
    const QString small = root.filePath(QStringLiteral("sample.png"));
    SaveGraphicAs(sample.scaled(715, 715, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "png", small);
    const QString dot = root.filePath(QStringLiteral("dot.png"));
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    SaveGraphicAs(pixel, "png", dot);

    // The helper is started before the first measurement; its start is measured on its own below.
    LoadPicture(dot);

    const auto measure = [](std::function<QImage()> load) {
        return [load](benchmark::State &state) {
            for (auto _ : state) {
                if (load().isNull())
                    state.SkipWithError("not loaded");
            }
        };
    };
    const auto add = [&](const char *name, std::function<QImage()> load, int iterations) {
        benchmark::RegisterBenchmark(name, measure(std::move(load)))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations)
            ->Repetitions(5);
    };
    add("Jpeg45MP/InProcess", [&] { return loadInProcess(camera, "jpeg"); }, 2);
    add("Jpeg45MP/Helper", [&] { return LoadPicture(camera); }, 2);
    add("Png715/InProcess", [&] { return loadInProcess(small, "png"); }, 40);
    add("Png715/Helper", [&] { return LoadPicture(small); }, 40);
    add("Pixel/InProcess", [&] { return loadInProcess(dot, "png"); }, 200);
    add("Pixel/Helper", [&] { return LoadPicture(dot); }, 200);
    add("HelperStart", [&] {
        DecoderClient fresh(FindHelperProgram(QStringLiteral("zentrova-decoder")));
        QFile file(dot);
        file.open(QIODevice::ReadOnly);
        return fresh.decode(file.handle(), "png").image;
    }, 3);

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runInterleavedBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nMedian (fastest - slowest), per picture:\n");
    for (const char *name : {"Jpeg45MP/InProcess", "Jpeg45MP/Helper", "Png715/InProcess", "Png715/Helper", "Pixel/InProcess",
                             "Pixel/Helper", "HelperStart"}) {
        const auto spread = reporter.spreadOf(name);
        if (spread.median > 0)
            std::printf("  %-20s %8.2f ms (%.2f - %.2f)\n", name, spread.median * 1e3, spread.min * 1e3, spread.max * 1e3);
    }
    const auto ratio = [&](const char *label, const std::string &what) {
        const double helper = reporter.spreadOf(what + "/Helper").median;
        const double inProcess = reporter.spreadOf(what + "/InProcess").median;
        if (helper > 0 && inProcess > 0)
            std::printf("%s through the helper against in this process: %.2fx\n", label, helper / inProcess);
    };
    ratio("45-megapixel JPEG", "Jpeg45MP");
    ratio("715 x 715 PNG", "Png715");
    ratio("1 x 1 PNG (the cost of a child)", "Pixel");

    // Processor time, taking turns: the helper's own and its children's time counts with ours.
    std::printf("\nProcessor time per picture, all processes (5 rounds taking turns):\n");
    const struct {
        const char *label;
        QString file;
        const char *loader;
        int count;
    } cases[] = {{"45-megapixel JPEG", camera, "jpeg", 2}, {"715 x 715 PNG", small, "png", 40}, {"1 x 1 PNG", dot, "png", 200}};
    for (const auto &c : cases) {
        double inProcess = 0;
        double helper = 0;
        for (int round = 0; round < 5; ++round) {
            double start = processorSeconds();
            for (int i = 0; i < c.count; ++i)
                loadInProcess(c.file, c.loader);
            inProcess += processorSeconds() - start;
            start = processorSeconds();
            for (int i = 0; i < c.count; ++i)
                LoadPicture(c.file);
            helper += processorSeconds() - start;
        }
        const double pictures = 5.0 * c.count;
        std::printf("  %-18s in this process %8.2f ms, through the helper %8.2f ms: %.2fx\n", c.label,
                    inProcess / pictures * 1e3, helper / pictures * 1e3, helper / inProcess);
    }
    return 0;
}
