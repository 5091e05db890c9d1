// Writing one picture: our PNG writer, stored and compressed, against zlib through libpng (level 6
// with libpng's adaptive filters, as kept pictures were written before, and level 1 with the Up
// filter, as large video frames were) and against an uncompressed BMP of the same pixels, which is
// close to the cost of writing the bytes at all, for the sample preview (715 x 715) and a 4K
// preview. Each prints its time and file size relative to the BMP, and the compressed PNG relative
// to zlib's level 6. Wall time: a file also waits for the file system. Run with: tools/bench save

#include "compositing/bmpwriter.h"
#include "compositing/pngwriter.h"
#include "zlibpngwriter.h"
#include "compositing/previewcomposer.h"

#include "benchreporter.h"

#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, double> fileBytes;

struct Encoding {
    std::string name;
    std::function<void(const QImage &, QIODevice &)> write;
};

void writeFrame(benchmark::State &state, const std::string &name, const QImage &frame, const Encoding &encoding)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("frame"));
    // libpng is given the byte order it writes, as the program did; ours take the preview as it is.
    const QImage pixels = frame.convertToFormat(encoding.name.starts_with("Zlib") ? QImage::Format_RGB888 : QImage::Format_BGR888);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write the frame");
            return;
        }
        encoding.write(pixels, file);
    }
    fileBytes[name] = double(QFile(path).size());
    state.SetBytesProcessed(state.iterations() * frame.sizeInBytes());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QImage sampleBase(QStringLiteral(":/pictures/sample_base.jpg"));
    const QImage sampleOverlay(QStringLiteral(":/pictures/sample_overlay.jpg"));
    const auto preview = [&](QSize size) {
        PreviewComposer composer;
        composer.setBase(sampleBase.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        composer.setOverlay(sampleOverlay.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return composer.compose({}, 1.0);
    };
    const std::vector<std::pair<std::string, QImage>> frames = {
        {"715x715", preview({715, 715})},
        {"3840x2160", preview({3840, 2160})},
    };

    std::vector<Encoding> encodings = {
        {"Bmp", [](const QImage &image, QIODevice &device) { writeBmp24(image, device); }},
        {"PngStored", [](const QImage &image, QIODevice &device) { writePng(image, device, PngCompression::Stored); }},
        {"PngCompressed", [](const QImage &image, QIODevice &device) { writePng(image, device, PngCompression::Compressed); }},
        {"Zlib6Adaptive", [](const QImage &image, QIODevice &device) { writePngRgb8(image, device, 6); }},
        {"Zlib1Up", [](const QImage &image, QIODevice &device) { writePngRgb8(image, device, 1, PngRowFilter::Up); }},
    };

    for (const auto &[size, frame] : frames)
        for (const Encoding &encoding : encodings) {
            const std::string name = encoding.name + "/" + size;
            benchmark::RegisterBenchmark(name.c_str(), [name, frame = frame, encoding](benchmark::State &state) {
                writeFrame(state, name, frame, encoding);
            })->Unit(benchmark::kMillisecond)->UseRealTime();
        }

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nPer frame, relative to the BMP of the same size (time, file size):\n");
    for (const auto &[size, frame] : frames) {
        const double bmpSeconds = reporter.secondsOf("Bmp/" + size);
        const double bmpBytes = fileBytes["Bmp/" + size];
        if (bmpSeconds <= 0 || bmpBytes <= 0)
            continue;
        std::printf("  %s\n", size.c_str());
        for (const Encoding &encoding : encodings) {
            const std::string name = encoding.name + "/" + size;
            const double seconds = reporter.secondsOf(name);
            if (seconds > 0)
                std::printf("    %-14s %9.2f ms %6.2fx   %7.2f MB %6.2fx\n", encoding.name.c_str(), seconds * 1e3,
                            seconds / bmpSeconds, fileBytes[name] / 1e6, fileBytes[name] / bmpBytes);
        }
        const double zlibSeconds = reporter.secondsOf("Zlib6Adaptive/" + size);
        const double oursSeconds = reporter.secondsOf("PngCompressed/" + size);
        if (zlibSeconds > 0 && oursSeconds > 0)
            std::printf("    compressed PNG against zlib level 6: %.2fx the time, %.3fx the size\n",
                        oursSeconds / zlibSeconds, fileBytes["PngCompressed/" + size] / fileBytes["Zlib6Adaptive/" + size]);
    }
    return 0;
}
