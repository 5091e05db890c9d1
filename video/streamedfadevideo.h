#pragma once
// The fade-in video without frame files: each frame is converted to the encoder's YUV 4:2:0 as the
// encoder itself would convert it, and goes to the encoder through a pipe while the next one is
// composed. The sweep, the encoder's options and so the decoded frames are those of
// ExportFadeVideo; only the way in differs.

#include "video/fadevideoexport.h"

#include <memory>

// As ExportFadeVideo: the encoder writes a temporary file beside the output, which replaces the
// output only after the encoder took every frame, reported success and the video was read back
// complete. False when it could not be started, stopped reading, failed or left an incomplete
// video; its output, and a line saying so, are in the log (and in failure, when given), and an
// existing output is untouched. An error from the hooks (or a frame of another size than the
// first), or an output that cannot be made or replaced, stops the encoder and passes on as
// std::runtime_error. The encoder runs in a private folder made in the work folder; working files
// an earlier, killed run left there or beside the output are removed first. The cancel and
// encoding hooks are not used.
bool StreamFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log, QString *failure = nullptr);

// The same in two steps, for a caller that loads its pictures in between: made with the job's
// output, folders and shape, it removes what killed runs left, makes the temporary and the private
// folder and, for an animation, starts the encoder at once, so that the encoder's start overlaps
// the loading (its frames say their own size). encode() then runs the job as StreamFadeVideo
// does; it must name the same output, folders and shape. A failure to make the temporary, the
// folder or the encoder's copy is thrown by encode(), not before, so whatever is wrong with the
// pictures is said first, as it would be without the early start. Gone before encode() ends, it
// stops the encoder and removes what it made.
class StreamedFadeVideo
{
public:
    explicit StreamedFadeVideo(const FadeVideoJob &job);
    ~StreamedFadeVideo();
    StreamedFadeVideo(const StreamedFadeVideo &) = delete;
    StreamedFadeVideo &operator=(const StreamedFadeVideo &) = delete;

    bool encode(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log, QString *failure = nullptr);

private:
    struct Run;
    std::unique_ptr<Run> m_run;
};
