// What one slider move costs in the main window: from the Transparency slider's new position to
// the preview box having painted its display copy, for the sample pictures (715 x 715) and for
// 4K pictures (3840 x 2160) at zoom 100, 125 and 1000. Next to it, in the same run: the
// composition alone, the preview box alone, and one plain copy of the base picture, which any
// recomposition has to match at least (its result is a new picture of the base's size).
// Run with: tools/bench compose

#include "app/appform.h"
#include "app/picturebox.h"
#include "windowkit/zentrovaapplication.h"
#include "compositing/previewcomposer.h"

#include "benchprompts.h"
#include "benchreporter.h"
#include "benchwindow.h"

#include <QSlider>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct Pictures {
    std::string name;
    QImage base;
    QImage overlay;
};

// Per-iteration medians of the last run of each benchmark, in seconds: the target is a median.
struct Medians {
    double wall = 0;
    double cpu = 0;
};
std::map<std::string, Medians> medians;

// The whole process: Qt spreads the smooth scaling of large pictures over a thread pool.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs step once per iteration, timing each one on its own for the medians.
template<typename Step>
void timeEach(benchmark::State &state, const std::string &name, Step step)
{
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        step();
        cpu.push_back(processCpuSeconds() - cpuStart);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const Medians m{median(wall), median(cpu)};
    medians[name] = m;
    state.counters["median_ms"] = m.wall * 1e3;
    state.counters["median_cpu_ms"] = m.cpu * 1e3;
}

void registerAll(TAppForm &form, const std::vector<Pictures> &sets)
{
    auto *transparency = form.findChild<QSlider *>(QStringLiteral("TrackBar1"));
    auto *zoom = form.findChild<QSlider *>(QStringLiteral("TrackBar2"));
    auto *preview = form.findChild<PictureBox *>(QStringLiteral("Image3"));

    for (const Pictures &set : sets) {
        const std::string copyName = "Copy/" + set.name;
        benchmark::RegisterBenchmark(copyName.c_str(), [set, copyName](benchmark::State &state) {
            const QImage base = set.base.convertToFormat(QImage::Format_BGR888);
            QImage target = base.copy();
            timeEach(state, copyName, [&] {
                std::memcpy(target.bits(), base.constBits(), size_t(base.sizeInBytes()));
                benchmark::ClobberMemory();
            });
        })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

        for (const int percent : {100, 125, 1000}) {
            const std::string suffix = set.name + "/zoom" + std::to_string(percent);
            const std::string composerName = "Composer/" + suffix;
            benchmark::RegisterBenchmark(composerName.c_str(), [set, percent, composerName](benchmark::State &state) {
                PreviewComposer composer;
                composer.setBase(set.base);
                composer.setOverlay(set.overlay);
                SliderPositions sliders;
                sliders.zoom = percent;
                timeEach(state, composerName, [&] {
                    sliders.transparency = sliders.transparency == 125 ? 124 : 125;
                    benchmark::DoNotOptimize(composer.compose(sliders, percent / 100.0));
                });
            })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

            const std::string moveName = "SliderMove/" + suffix;
            benchmark::RegisterBenchmark(moveName.c_str(), [&form, set, percent, transparency, zoom, preview,
                                                            moveName](benchmark::State &state) {
                // Loading is not timed: it converts the pictures once, a slider move must not.
                transparency->setValue(125);
                zoom->setValue(100);
                form.setBasePicture(set.base);
                form.setOverlayPicture(set.overlay);
                form.setZoomFactor(1);
                zoom->setValue(percent);
                form.AlphaBlendYap();
                preview->repaint();
                timeEach(state, moveName, [&] {
                    transparency->setValue(transparency->value() == 125 ? 124 : 125);
                    preview->repaint();
                });
                if (preview->picture().isNull())
                    state.SkipWithError("the preview is empty");
            })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
        }

        // The zoom itself moving: the only slider that stretches the overlay again.
        const std::string zoomName = "ZoomMove/" + set.name + "/zoom125";
        benchmark::RegisterBenchmark(zoomName.c_str(), [&form, set, transparency, zoom, preview,
                                                        zoomName](benchmark::State &state) {
            transparency->setValue(125);
            zoom->setValue(100);
            form.setBasePicture(set.base);
            form.setOverlayPicture(set.overlay);
            form.setZoomFactor(1);
            zoom->setValue(125);
            preview->repaint();
            timeEach(state, zoomName, [&] {
                zoom->setValue(zoom->value() == 125 ? 126 : 125);
                preview->repaint();
            });
        })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

        const std::string boxName = "PreviewBox/" + set.name;
        benchmark::RegisterBenchmark(boxName.c_str(), [set, preview, boxName](benchmark::State &state) {
            // A fresh picture each time, as after every composition.
            QImage pictures[2] = {set.base.convertToFormat(QImage::Format_BGR888),
                                  set.overlay.convertToFormat(QImage::Format_BGR888)};
            int which = 0;
            timeEach(state, boxName, [&] {
                which ^= 1;
                preview->setPicture(pictures[which]);
                preview->repaint();
            });
        })->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    UseOffscreenPlatformUnlessNamed();
    ZentrovaApplication app(argc, argv);
    BenchPrompts prompts;

    TAppForm form;
    if (!ShowQuietWindow(form))
        return 1;

    const QImage sampleBase(QStringLiteral(":/pictures/sample_base.jpg"));
    const QImage sampleOverlay(QStringLiteral(":/pictures/sample_overlay.jpg"));
    // Photographs, not noise, so the preview box scales what it would really show.
    const auto to4k = [](const QImage &picture) {
        return picture.scaled(3840, 2160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const std::vector<Pictures> sets = {
        {"715x715", sampleBase, sampleOverlay},
        {"3840x2160", to4k(sampleBase), to4k(sampleOverlay)},
    };
    registerAll(form, sets);

    BestTimeReporter reporter(BestTimeReporter::Clock::Cpu);
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nMedian per slider move (wall / CPU), relative to one copy of the base picture (CPU):\n");
    for (const Pictures &set : sets) {
        const auto copy = medians.find("Copy/" + set.name);
        if (copy == medians.end())
            continue;
        std::printf("  %s   copy %.2f ms\n", set.name.c_str(), copy->second.cpu * 1e3);
        for (const auto &[name, m] : medians) {
            if (name.find("/" + set.name) == std::string::npos || name.rfind("Copy/", 0) == 0)
                continue;
            std::printf("    %-28s %8.2f / %8.2f ms  %6.2fx\n", name.c_str(), m.wall * 1e3, m.cpu * 1e3,
                        m.cpu / copy->second.cpu);
        }
    }
    return 0;
}
