#pragma once
// Checks a video the encoder says it made: an encoder can exit with success after a failed write
// (ffmpeg does when its trailer cannot be written), so the file itself is read back before it
// replaces anything.

#include <QProcess>
#include <QString>

// The prober (ffprobe, taken from programFolder when one sits there, otherwise from the search
// path) starts as soon as this is made, so that its start overlaps the encoding; it waits for the
// file's name until reasonVideoIsIncomplete() gives it. Gone unasked, it stops the prober.
class VideoReadBack
{
public:
    VideoReadBack(const QString &fileName, const QString &programFolder);
    ~VideoReadBack();
    VideoReadBack(const VideoReadBack &) = delete;
    VideoReadBack &operator=(const VideoReadBack &) = delete;

    // Empty when the file is a video that the prober reads to its end without complaint and that
    // holds at least the frames the encoder makes of frameCount input frames (one fewer is
    // tolerated); else what is wrong, in words. Once only.
    QString reasonVideoIsIncomplete(int frameCount);

private:
    QString m_fileName;
    QString m_program;
    QProcess m_prober;
};
