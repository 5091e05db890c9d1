#pragma once
// Facts about a video file, read with ffprobe.

#include <QImage>
#include <QString>

// The container's duration in seconds; fails the running test when ffprobe cannot read the file.
double videoDuration(const QString &fileName);

// The first video stream's codec name, such as "mpeg4" or "vp8".
QString videoCodec(const QString &fileName);

// The video's first frame, decoded; fails the running test when there is none.
QImage firstVideoFrame(const QString &fileName);

// The video's last frame, decoded; fails the running test when there is none.
QImage lastVideoFrame(const QString &fileName);
