#pragma once
// The command line that has the encoder join the numbered frames in its current folder into one
// video file: 20 frames a second, MPEG-4 or, for WebM files, VP8 with Vorbis.

#include "video/fadeoutputoptions.h"

#include <QString>

// The encoder's program name, as it is looked up beside our executable and along the search path.
QString encoderProgramName();

// The input rate's frame duration in seconds, "0.05", always with a point: the encoder reads no
// other decimal separator, whatever the user's locale.
QString frameDurationText();
int frameDurationMs();

// The whole command for the output file outputPath, taken as one literal word; a relative path is
// made absolute from our current folder first, since the encoder runs in a folder of its own.
// An output named .gif, .webp or .apng is made an animation at the input's rate instead of a video.
QString EncoderCommand(const QString &outputPath, const FadeOutputOptions &options = {});

// How many frames the encoder's video holds for frameCount input frames: its rate filter turns
// 20 frames a second into 25 by repeating some.
int encodedFrameCount(int frameCount);
// The same for the output file outputPath: an animation holds one frame per input frame.
int encodedFrameCount(const QString &outputPath, int frameCount);

// How many of the frameCount frames the encoder has taken in once its progress counter says it
// has made outputFrames frames of video; never more than frameCount, 0 before the first.
int inputFramesEncoded(int outputFrames, int frameCount);
// The same for the output file outputPath: an animation's counter counts the input frames themselves.
int inputFramesEncoded(const QString &outputPath, int outputFrames, int frameCount);

// The same video from frames that arrive on the encoder's standard input instead of as files, in
// the form inputOptions describe (such as "-f rawvideo -pix_fmt yuv420p -s 715x715"): the input
// rate and every option after the input are those of EncoderCommand.
QString StreamEncoderCommand(const QString &outputPath, const QString &inputOptions, const FadeOutputOptions &options = {});
