#pragma once
// zentrova-cli video: the fade-in video of "Export to Video...", frame for frame, with the frames
// streamed to the encoder instead of written as files; the encoder runs in a private working folder
// of its own, so that runs at the same time never share one.

#include "cli/clipictures.h"
#include "cli/commandline.h"

class VideoProgress;

// Throws std::runtime_error naming the file that failed (with the encoder's last lines when the
// encoder failed), or Interrupted. Either way the output file is untouched:
// the video is made under a working name and takes the output's name only once complete. A picture
// that loads all the same but is damaged goes to warn.
void RunVideoCommand(const CliRequest &request, VideoProgress &progress, const CliWarnings &warn = {});
