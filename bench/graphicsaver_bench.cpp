// Saving a 715 x 715 preview for keeping and as a scratch frame, PNG against the uncompressed BMP
// of the same pixels (close to the cost of writing the bytes at all). Compare wall-clock times as
// ratios within one run: a kept file also waits for the disk.

#include "compositing/graphicsaver.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QImage preview()
{
    QImage image(715, 715, QImage::Format_BGR888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 255) / 715, (y * 255) / 715, ((x ^ y) & 0x3F) + 96));
    return image;
}

void save(benchmark::State &state, const char *format, SavePurpose purpose)
{
    const QImage image = preview();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.") + QLatin1String(format));
    for (auto _ : state)
        SaveGraphicAs(image, QLatin1String(format), path, purpose);
    state.SetBytesProcessed(state.iterations() * image.sizeInBytes());
}

} // namespace

BENCHMARK_CAPTURE(save, bmp_scratch, "bmp", SavePurpose::Scratch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(save, png_scratch, "png", SavePurpose::Scratch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(save, bmp_keep, "bmp", SavePurpose::Keep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(save, png_keep, "png", SavePurpose::Keep)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
