// Play Fade on a 3840 x 2160 base and overlay (the sample pictures scaled up) at the default
// position: 126 frames, one due every 50 ms. The window runs as a user starts it; the benchmark
// watches the preview's paints and sorts each frame the playback meant to show: painted within its
// own 50 ms (on its tick), painted after the next frame was already due (late), handed to the
// preview but replaced before it was painted, or skipped by the playback because its time had
// passed. Frames are due from the moment the playback's clock starts, once its first frames are
// ready; how long that took after the command is shown too. It also says how long the whole
// playback took against its 6.3 s. The goal is none late or skipped. Run with: tools/bench playback (QT_QPA_PLATFORM=xcb on a display for a real window)

#include "app/appform.h"
#include "app/fadeplayback.h"
#include "app/picturebox.h"
#include "app/pictureloadcontroller.h"
#include "windowkit/zentrovaapplication.h"
#include "compositing/graphicsaver.h"

#include "benchprompts.h"
#include "benchreporter.h"
#include "benchwindow.h"
#include "samplepictures.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// When each frame of one playback was painted, on a clock started with the playback's own.
class PaintWatch : public QObject
{
public:
    PaintWatch(PictureBox *preview, FadePlayback *playback)
        : m_playback(playback)
    {
        preview->installEventFilter(this);
        connect(playback, &FadePlayback::frameShown, this, [this](int index) {
            if (m_handed >= 0 && m_paintedAt[size_t(m_handed)] < 0)
                ++m_replacedUnpainted;
            m_handed = index;
        });
        connect(playback, &FadePlayback::clockStarted, this, [this] {
            m_preparedMs = m_clock.elapsed();
            m_clock.start();
        });
    }

    void start(int frameCount)
    {
        m_paintedAt.assign(size_t(frameCount), -1);
        m_handed = -1;
        m_replacedUnpainted = 0;
        m_paintMs.clear();
        m_preparedMs = -1;
        m_clock.start();
    }

    // From the clock's start, or before it from the command.
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // From the command to the clock's start: making the first frames.
    qint64 preparedMs() const { return m_preparedMs; }
    // Milliseconds from the start to the end of each frame's paint; -1 for frames never painted.
    const std::vector<qint64> &paintedAt() const { return m_paintedAt; }
    int replacedUnpainted() const { return m_replacedUnpainted; }
    // How long the painted frames' paints took, in milliseconds: the median.
    qint64 medianPaintMs() const
    {
        std::vector<qint64> sorted = m_paintMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }

protected:
    // The paint itself is timed: the filter delivers the event and notes when the paint is done.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_delivering)
            return false;
        const qint64 started = m_clock.elapsed();
        m_delivering = true;
        watched->event(event);
        m_delivering = false;
        // The preview may paint a frame before the playback says it has handed it over.
        const int index = m_playback->playing() ? m_playback->currentFrame() : -1;
        if (index >= 0 && size_t(index) < m_paintedAt.size() && m_paintedAt[size_t(index)] < 0) {
            m_paintedAt[size_t(index)] = m_clock.elapsed();
            m_paintMs.push_back(m_clock.elapsed() - started);
        }
        return true;
    }

private:
    QElapsedTimer m_clock;
    std::vector<qint64> m_paintedAt;
    std::vector<qint64> m_paintMs;
    FadePlayback *m_playback;
    qint64 m_preparedMs = -1;
    int m_handed = -1;
    int m_replacedUnpainted = 0;
    bool m_delivering = false;
};

struct PlaybackResult {
    int frames = 0;
    int onTick = 0;
    int late = 0;
    std::vector<std::pair<int, qint64>> lateFrames;  // their indices (from 0) and their delays
    int unpainted = 0;   // handed to the preview, replaced before a paint
    int skipped = 0;     // left out by the playback: their time had passed
    qint64 medianMs = 0; // from a frame's due time to the end of its paint: the median
    qint64 worstMs = 0;  // and the longest
    qint64 paintMs = 0;  // the median paint, of the above
    qint64 totalMs = 0;
    qint64 preparedMs = 0; // from the command to the clock's start
};

} // namespace

int main(int argc, char **argv)
{
    UseOffscreenPlatformUnlessNamed();
    ZentrovaApplication app(argc, argv);
    BenchPrompts prompts;
    QTemporaryDir root;

    TAppForm form;
    if (!ShowQuietWindow(form))
        return 1;
    const QSize size(3840, 2160);
    const QString base = root.filePath(QStringLiteral("base.jpg"));
    const QString overlay = root.filePath(QStringLiteral("overlay.jpg"));
    SaveSamplePictures(size, base, overlay);
    form.LoadImage1(base);
    form.LoadImage2(overlay);
    if (!QTest::qWaitFor([&form] { return !form.pictureLoads()->loading(); }, 120'000)) {
        std::fprintf(stderr, "The pictures did not load.\n");
        return 1;
    }
    auto *preview = form.findChild<PictureBox *>(QStringLiteral("Image3"));
    auto *transparency = form.findChild<QSlider *>(QStringLiteral("TrackBar1"));
    FadePlayback *playback = form.playback();
    PaintWatch watch(preview, playback);
    std::vector<PlaybackResult> results;

    benchmark::RegisterBenchmark("Playback/3840x2160", [&](benchmark::State &state) {
        for (auto _ : state) {
            const int frameCount = transparency->maximum() - transparency->value() + 1;
            watch.start(frameCount);
            playback->start();
            if (!QTest::qWaitFor([playback] { return !playback->playing(); }, 60'000))
                state.SkipWithError("the playback did not end");
            PlaybackResult result;
            result.totalMs = watch.elapsedMs();
            result.preparedMs = watch.preparedMs();
            result.frames = frameCount;
            result.skipped = playback->framesSkipped();
            result.unpainted = watch.replacedUnpainted();
            result.paintMs = watch.medianPaintMs();
            std::vector<qint64> delays;
            for (int index = 0; index < frameCount; ++index) {
                const qint64 painted = watch.paintedAt()[size_t(index)];
                if (painted < 0)
                    continue;
                const qint64 due = qint64(index) * FadePlayback::frameMs;
                delays.push_back(painted - due);
                if (painted < due + FadePlayback::frameMs)
                    ++result.onTick;
                else
                    result.lateFrames.emplace_back(index, painted - due);
            }
            result.late = int(result.lateFrames.size());
            if (!delays.empty()) {
                std::sort(delays.begin(), delays.end());
                result.medianMs = delays[delays.size() / 2];
                result.worstMs = delays.back();
            }
            results.push_back(result);
            state.counters["on_tick"] = result.onTick;
            state.counters["late"] = result.late;
            state.counters["skipped"] = result.skipped + result.unpainted;
        }
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nPreview %dx%d of a 3840x2160 picture, frames due every %d ms:\n", preview->width(), preview->height(),
                FadePlayback::frameMs);
    for (const PlaybackResult &result : results) {
        std::printf("  %d frames: first ready %lld ms after the command; %d painted on their tick, %d late, %d skipped by the "
                    "clock, %d replaced before a paint; %lld ms from due to painted (median; the paint %lld ms of it), %lld ms "
                    "at worst; %.2f s in all (%.2f s due)\n",
                    result.frames, static_cast<long long>(result.preparedMs), result.onTick, result.late, result.skipped,
                    result.unpainted,
                    static_cast<long long>(result.medianMs), static_cast<long long>(result.paintMs),
                    static_cast<long long>(result.worstMs), result.totalMs / 1000.0,
                    result.frames * FadePlayback::frameMs / 1000.0);
        if (!result.lateFrames.empty()) {
            std::printf("    late:");
            for (const auto &[index, delay] : result.lateFrames)
                std::printf(" frame %d (%lld ms after due)", index, static_cast<long long>(delay));
            std::printf("\n");
        }
    }
    return 0;
}
