#pragma once
// Facts about a video file, read with ffprobe.

#include <QImage>
#include <QString>
#include <QStringList>

// The container's duration in seconds; fails the running test when ffprobe cannot read the file.
double videoDuration(const QString &fileName);

// The first video stream's codec name, such as "mpeg4" or "vp8".
QString videoCodec(const QString &fileName);

// The video's first frame, decoded; fails the running test when there is none.
QImage firstVideoFrame(const QString &fileName);

// The video's last frame, decoded; fails the running test when there is none.
QImage lastVideoFrame(const QString &fileName);

// One line per decoded video frame (stream, timestamps, size, MD5 of its pixels), as ffmpeg's
// framemd5 muxer gives it: equal lists mean equal videos as a viewer sees them.
QStringList decodedFrameDigests(const QString &fileName);
