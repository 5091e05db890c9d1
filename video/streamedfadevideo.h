#pragma once
// The fade-in video without frame files: each frame goes to the encoder through a pipe, as a stored
// PNG, while the next one is composed. The sweep, the encoder's options and so the decoded frames are
// those of ExportFadeVideo; only the way in differs.

#include "video/fadevideoexport.h"

// True when the encoder took every frame and reported success. False when it could not be started,
// stopped reading or failed; its output, and a line saying so, are in the log. An error from the
// hooks (or a frame of another size than the first) closes the encoder's input and passes on.
bool StreamFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log);
