#pragma once
// Runs the main window's fade-video export so that a person can watch it, stop it and trust it:
// the window's controls are locked, a progress dialog shows the phase, the frames written and the
// encoder's own progress and offers Cancel, the window keeps answering throughout, and the outcome
// lands in the status panel, with a message box giving the reason when the encoder failed.

#include "video/fadevideoexport.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QProgressDialog;
class QWidget;

class VideoExportController : public QObject
{
    Q_OBJECT
public:
    struct Window {
        QWidget *widget = nullptr;                          // the main window
        QPlainTextEdit *log = nullptr;                      // its hidden log box
        std::function<void(bool)> setControlsEnabled;       // sliders, load and export commands, drops
        std::function<void(const QString &)> setStatus;     // the status panel
        std::function<void(int)> setTransparency;           // moves the Transparency slider; the preview follows
        std::function<QImage()> currentPicture;             // the preview as it stands
    };

    explicit VideoExportController(Window window, QObject *parent = nullptr);

    // Exports job's video; returns when it is done, has failed or was cancelled. The window's
    // event loop runs meanwhile. An error other than the encoder's own failure passes on, after
    // the status panel says "Error", to the caller (and the error box).
    void run(const FadeVideoJob &job);

    bool running() const { return m_running; }
    // Stops a running export as Cancel does.
    void cancel() { m_cancelRequested = true; }

    // Whether the window may close now. While an export runs, asks whether to stop it: yes cancels
    // it and lets the window close at once, while the export winds down and cleans up behind it
    // (run returns only then); no keeps it going. Once the answer was yes, it is not asked again.
    bool allowClose();

private:
    void showFrameProgress(int number, int count);
    // videoFramesMade: the encoder's own progress counter.
    void showEncoding(int videoFramesMade);
    void reportFailure(const QString &failure, const QString &encoderWords);

    Window m_window;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_closing = false;
    QPointer<QProgressDialog> m_dialog;
    int m_framesWritten = 0;
    QString m_outputFile;  // what the encoder makes: a video repeats frames, an animation does not
};
