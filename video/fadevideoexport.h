#pragma once
// The fade-in video: sweeps the transparency from its maximum down to the user's setting, writes
// the preview after each step as a numbered frame into the work folder, has the encoder join the
// frames into the chosen file, and removes the frames again. The window supplies the hooks.

#include "video/consolelog.h"

#include <QImage>
#include <QString>

#include <functional>

struct FadeVideoJob {
    QString outputFile;      // full path chosen by the user
    QString workFolder;      // ends in a separator
    QString programFolder;   // where an encoder shipped with the program may sit
    int maximum = 250;       // first frame's transparency
    int position = 125;      // last frame's transparency, the user's setting
};

struct FadeVideoHooks {
    std::function<void(int)> setTransparency;   // the preview follows before this returns
    std::function<void()> processEvents;        // lets the window repaint and answer between frames
    std::function<QImage()> currentPicture;     // the preview as it stands
};

// True when the encoder ran and reported success. False when it could not be started or failed;
// its output, and a line saying so, are in the log. An error while frames are written or the
// encoder is copied removes the frames written so far and passes on.
bool ExportFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log);
