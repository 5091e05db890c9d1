#include "app/fadeplayback.h"

#include "app/picturebox.h"
#include "compositing/fadeframequeue.h"

#include <QShortcut>
#include <QSlider>

#include <algorithm>

FadePlayback::FadePlayback(Window window, QObject *parent)
    : QObject(parent)
    , m_window(std::move(window))
{
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &FadePlayback::showDueFrame);
    // Only while playing: otherwise Space belongs to the focused button and Escape to whoever.
    m_pauseKey = new QShortcut(QKeySequence(Qt::Key_Space), m_window.form);
    m_stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), m_window.form);
    for (QShortcut *key : {m_pauseKey, m_stopKey})
        key->setEnabled(false);
    connect(m_pauseKey, &QShortcut::activated, this, &FadePlayback::togglePause);
    connect(m_stopKey, &QShortcut::activated, this, &FadePlayback::stop);
    // A slider that moves is followed by a new preview, which abandons playback (the window
    // tells us); a press that moves nothing still means the person wants the sliders back.
    for (QSlider *slider : m_window.sliders)
        connect(slider, &QSlider::sliderPressed, this, &FadePlayback::stop);
}

FadePlayback::~FadePlayback() = default;

void FadePlayback::start()
{
    stop();
    const QSize displaySize = m_window.preview->displaySize();
    if (displaySize.isEmpty())
        return;
    m_first = m_window.transparency->maximum();
    m_frameCount = m_first - m_window.transparency->value() + 1;
    m_playing = true;
    m_clockRunning = false;
    m_paused = false;
    m_pausedMs = 0;
    m_lastShown = -1;
    m_framesShown = 0;
    m_framesSkipped = 0;
    m_pauseKey->setEnabled(true);
    m_stopKey->setEnabled(true);
    const quint64 run = ++m_run;
    // The queue calls from its own thread; the clock starts on this one.
    m_frames = std::make_unique<FadeFrameQueue>(
        m_window.frames(displaySize, m_window.preview->displayColours()), m_first, m_frameCount,
        [this, run] { QMetaObject::invokeMethod(this, [this, run] { startClock(run); }, Qt::QueuedConnection); });
}

void FadePlayback::startClock(quint64 run)
{
    if (!m_playing || run != m_run || m_clockRunning)
        return;
    if (m_frames->failed()) {
        stop();
        return;
    }
    m_clockRunning = true;
    m_clock.start();
    // Paused before the first frame: the clock stands at its start until Space.
    m_pausedAt = 0;
    Q_EMIT clockStarted();
    showDueFrame();
}

void FadePlayback::stop()
{
    if (m_playing)
        finish(true);
}

void FadePlayback::abandon()
{
    if (m_playing)
        finish(false);
}

void FadePlayback::toggle()
{
    if (m_playing)
        stop();
    else
        start();
}

void FadePlayback::togglePause()
{
    if (!m_playing)
        return;
    if (!m_clockRunning) {
        m_paused = !m_paused;
        return;
    }
    if (m_paused) {
        m_pausedMs += m_clock.elapsed() - m_pausedAt;
        m_paused = false;
        showDueFrame();
    } else {
        m_pausedAt = m_clock.elapsed();
        m_paused = true;
        m_tick.stop();
    }
}

qint64 FadePlayback::playedMs() const
{
    return m_clock.elapsed() - m_pausedMs;
}

void FadePlayback::showDueFrame()
{
    if (!m_playing || m_paused || !m_clockRunning)
        return;
    const qint64 played = playedMs();
    const int due = int(played / frameMs);
    if (due >= m_frameCount) {
        m_framesSkipped += m_frameCount - 1 - m_lastShown;
        finish(true);
        return;
    }
    if (due != m_lastShown) {
        const QImage frame = m_frames->take(due);
        if (frame.isNull()) {
            // Not made yet: looked for again shortly, while its time lasts.
            m_tick.start(2);
            return;
        }
        // Frames whose time went by while the one before was drawn are left out.
        m_framesSkipped += due - m_lastShown - 1;
        m_lastShown = due;
        ++m_framesShown;
        m_window.preview->showFrame(frame);
        Q_EMIT frameShown(due);
    }
    const qint64 next = qint64(due + 1) * frameMs - playedMs();
    m_tick.start(int(std::max<qint64>(0, next)));
}

void FadePlayback::finish(bool restore)
{
    m_tick.stop();
    m_frames.reset();
    m_pauseKey->setEnabled(false);
    m_stopKey->setEnabled(false);
    m_playing = false;
    m_paused = false;
    m_clockRunning = false;
    // A picture the window has just shown has ended the frames itself.
    if (restore)
        m_window.preview->showFrame(QImage());
    Q_EMIT finished();
}
