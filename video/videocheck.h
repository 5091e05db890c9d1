#pragma once
// Checks a video the encoder says it made: an encoder can exit with success after a failed write
// (ffmpeg does when its trailer cannot be written), so the file itself is read back before it
// replaces anything.

#include <QString>

// Empty when fileName is a video that the prober reads to its end without complaint and that holds
// at least the frames the encoder makes of frameCount input frames (one fewer is tolerated); else
// what is wrong, in words. The prober (ffprobe) is taken from programFolder when one sits there,
// otherwise from the search path.
QString incompleteVideoReason(const QString &fileName, int frameCount, const QString &programFolder);
