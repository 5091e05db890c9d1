#include "app/fadeplayback.h"

#include "app/picturebox.h"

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

void FadePlayback::start()
{
    stop();
    if (m_window.preview->picture().isNull())
        return;
    m_before = m_window.preview->picture();
    m_first = m_window.transparency->maximum();
    m_frameCount = m_first - m_window.transparency->value() + 1;
    m_playing = true;
    m_paused = false;
    m_pausedMs = 0;
    m_lastShown = -1;
    m_framesShown = 0;
    m_framesSkipped = 0;
    m_pauseKey->setEnabled(true);
    m_stopKey->setEnabled(true);
    m_clock.start();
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
    if (!m_playing || m_paused)
        return;
    const qint64 played = playedMs();
    const int due = int(played / frameMs);
    if (due >= m_frameCount) {
        m_framesSkipped += m_frameCount - 1 - m_lastShown;
        finish(true);
        return;
    }
    if (due != m_lastShown) {
        // Frames whose time went by while the one before was drawn are left out.
        m_framesSkipped += due - m_lastShown - 1;
        m_lastShown = due;
        ++m_framesShown;
        // In the base's colours, as the preview is: the box shows them in the screen's.
        m_window.preview->setPicture(m_window.composeAt(m_first - due), m_window.preview->pictureProfile());
        Q_EMIT frameShown(due);
    }
    const qint64 next = qint64(due + 1) * frameMs - playedMs();
    m_tick.start(int(std::max<qint64>(0, next)));
}

void FadePlayback::finish(bool restore)
{
    m_tick.stop();
    m_pauseKey->setEnabled(false);
    m_stopKey->setEnabled(false);
    m_playing = false;
    m_paused = false;
    if (restore)
        m_window.preview->setPicture(m_before, m_window.preview->pictureProfile());
    m_before = QImage();
    Q_EMIT finished();
}
