#pragma once
// Plays the fade in the preview before it is exported: the frames the video would have (the
// overlay fading in from the Transparency slider's maximum down to its value, one step a frame,
// 20 frames a second), timed by a clock so that a frame drawn late is skipped, never slowed.
// The sliders never move; when playback ends or stops, the preview shows what it showed before.

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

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
        std::function<QImage(int)> composeAt;         // the preview as it would be at that transparency
    };

    explicit FadePlayback(Window window, QObject *parent = nullptr);

    // Starts from the first frame; does nothing when there is no preview to fade.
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

Q_SIGNALS:
    // The preview has been handed frame index (from 0, due at index × frameMs); it paints next.
    void frameShown(int index);
    void finished();

private:
    void showDueFrame();
    qint64 playedMs() const;
    void finish(bool restore);

    Window m_window;
    QShortcut *m_pauseKey = nullptr;
    QShortcut *m_stopKey = nullptr;
    QTimer m_tick;
    QElapsedTimer m_clock;
    QImage m_before;
    bool m_playing = false;
    bool m_paused = false;
    qint64 m_pausedAt = 0;
    qint64 m_pausedMs = 0;
    int m_first = 250;
    int m_frameCount = 0;
    int m_lastShown = -1;
    int m_framesShown = 0;
    int m_framesSkipped = 0;
};
