#pragma once
// The fade-in video: sweeps the transparency from its maximum down to the user's setting, writes
// the preview after each step as a numbered frame into a private folder made for this export, has
// the encoder join the frames into a temporary file beside the chosen one, checks what it wrote,
// and only then lets it replace the chosen file. The window and zentrova-cli supply the hooks.

#include "video/consolelog.h"
#include "video/fadeoutputoptions.h"

#include <QImage>
#include <QString>

#include <exception>
#include <functional>

struct FadeVideoJob {
    QString outputFile;      // full path chosen by the user
    QString workFolder;      // where this export's own frame folder is made; must exist
    QString programFolder;   // where an encoder shipped with the program may sit
    int maximum = 250;       // first frame's transparency
    int position = 125;      // last frame's transparency, the user's setting
    FadeOutputOptions shape; // frame width, and how an animation plays
};

struct FadeVideoHooks {
    std::function<void(int)> setTransparency;   // the preview follows before this returns
    std::function<void()> processEvents;        // lets the window repaint and answer between frames
    std::function<QImage()> currentPicture;     // the preview as it stands
    // The rest may stay empty.
    std::function<void(int)> encodingStarted;   // the frames are written; the encoder starts on this many
    std::function<void()> whileEncoding;        // about ten times a second while the encoder runs
    std::function<bool()> cancelRequested;      // polled between frames and while the encoder runs
};

// Thrown by ExportFadeVideo when cancelRequested said so, once everything it made is gone.
class ExportCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "the export was cancelled"; }
};

// True when the encoder ran, reported success and wrote a complete video, which has then replaced
// the output file. False when it could not be started, failed or left an incomplete video; its
// output, and a line saying why, are in the log, and an existing output file is untouched. An error
// while frames are written, the encoder is copied or the output cannot be made or replaced passes
// on as std::runtime_error; whatever happens, the frames and temporary files are gone afterwards.
// Working files that an earlier, killed export left in the work folder or beside the output are
// removed first. failure, when given, receives the line that says why a false came back. A cancel
// stops the sweep or the encoder (with everything it started) and throws ExportCancelled.
bool ExportFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log, QString *failure = nullptr);
