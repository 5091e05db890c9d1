#pragma once
// Plays the fade in the preview before it is exported: the frames the video would have (the
// overlay fading in from the Transparency slider's maximum down to its value, one step a frame,
// 20 frames a second) at the preview's size, timed by a clock so that a frame drawn late is
// skipped, never slowed. The frames are made ahead on a thread of their own (FadeFrameQueue) and
// the clock starts once the first ones are ready; each tick only hands the preview a ready frame.
// The sliders never move and the preview's picture stays; when playback ends or stops, the preview
// shows that picture again.

#include "compositing/fadeframes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class FadeFrameQueue;
class PictureBox;
class QShortcut;
class QSlider;
class QWidget;

class FadePlayback : public QObject
{
    Q_OBJECT
public:
    struct Window {
        QWidget *form = nullptr;                      // where Space pauses and Escape stops while playing
        PictureBox *preview = nullptr;
        QSlider *transparency = nullptr;              // gives the sweep's first and last step
        QList<QSlider *> sliders;                     // pressing one stops playback
        // What makes the frames, for a display copy of that size (device pixels) in those colours.
        std::function<FadeFrames(QSize, const QByteArray &)> frames;
    };

    explicit FadePlayback(Window window, QObject *parent = nullptr);
    ~FadePlayback() override;

    // Starts making the frames, and plays them from the first once the first few are ready; does
    // nothing when there is no preview to fade. Until the first frame the preview stays as it is.
    void start();
    // Puts the preview back as it was; nothing when not playing.
    void stop();
    // Stops without putting the old preview back, for when the window has just shown a new one.
    void abandon();
    void togglePause();
    // F5: starts, or stops a playback under way.
    void toggle();

    bool playing() const { return m_playing; }
    bool paused() const { return m_paused; }

    static constexpr int frameMs = 50;

    // What the last playback did, for the benchmark: frames shown, and frames whose time had
    // passed before they could be drawn.
    int framesShown() const { return m_framesShown; }
    int framesSkipped() const { return m_framesSkipped; }
    // The frame (from 0) the preview was handed last; -1 before the first.
    int currentFrame() const { return m_lastShown; }

Q_SIGNALS:
    // The clock has started: frame 0 is due now.
    void clockStarted();
    // The preview has been handed frame index (from 0, due at index × frameMs) and has painted it.
    void frameShown(int index);
    void finished();

private:
    void startClock(quint64 run);
    void showDueFrame();
    qint64 playedMs() const;
    void finish(bool restore);

    Window m_window;
    QShortcut *m_pauseKey = nullptr;
    QShortcut *m_stopKey = nullptr;
    QTimer m_tick;
    QElapsedTimer m_clock;
    std::unique_ptr<FadeFrameQueue> m_frames;
    quint64 m_run = 0; // counts playbacks, so news from the frames of an earlier one is ignored
    bool m_playing = false;
    bool m_clockRunning = false;
    bool m_paused = false;
    qint64 m_pausedAt = 0;
    qint64 m_pausedMs = 0;
    int m_first = 250;
    int m_frameCount = 0;
    int m_lastShown = -1;
    int m_framesShown = 0;
    int m_framesSkipped = 0;
};
