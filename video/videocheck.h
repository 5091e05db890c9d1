#pragma once
// Checks a video the encoder says it made: an encoder can exit with success after a failed write
// (ffmpeg does when its trailer cannot be written), so the file itself is read back before it
// replaces anything.

#include <QProcess>
#include <QString>

// For a video, the probers (ffprobe, taken from programFolder when one sits there, otherwise from
// the search path) start as soon as this is made, so that their start overlaps the encoding; they wait for the
// file's name until reasonVideoIsIncomplete() gives it. Gone unasked, it stops them.
class VideoReadBack
{
public:
    VideoReadBack(const QString &fileName, const QString &programFolder);
    ~VideoReadBack();
    VideoReadBack(const VideoReadBack &) = delete;
    VideoReadBack &operator=(const VideoReadBack &) = delete;

    // Empty when the file is complete, else what is wrong, in words. A video is complete when its
    // every packet reads without complaint, it holds at least the frames the encoder makes of
    // frameCount input frames (one fewer is tolerated), and its last frames decode without
    // complaint; when decoding from a point near its end is not clean (some containers cannot be
    // entered there), every frame is decoded instead. An animation (GIF, WebP, APNG) is read back
    // in-process instead, by its structure, and plays for frameCount frames. Once only.
    QString reasonVideoIsIncomplete(int frameCount);

private:
    QString m_fileName;
    QString m_program;
    bool m_animation;       // read back in-process, without the probers
    QProcess m_prober;      // reads every packet
    QProcess m_lastFrames;  // decodes a video's last frames
};
