#pragma once
// The numbered frame files of a video export in the work folder: 1.png, 2.png, ... (decimal, no
// leading zeros), how one is written, and how a run of them is removed.

#include <QImage>
#include <QSize>
#include <QString>

// Stored frames cost no compression at all, for the sweep or for the encoder reading them back, but
// take three bytes a pixel on disk; compressed ones take a fraction of that.
enum class FrameStorage { Stored, Compressed };

// workFolder ends in a separator; number counts from 1.
QString frameFileName(const QString &workFolder, int number);

// Writes picture as a quickly written PNG (a scratch file); raises std::runtime_error with the
// file's name when it cannot.
void writeFrame(const QImage &picture, const QString &fileName, FrameStorage storage = FrameStorage::Stored);

// Stored when frameCount stored frames of frameSize take at most half of freeBytes, leaving room
// for the video and for whatever else needs the disk meanwhile; compressed otherwise.
FrameStorage frameStorageFor(qint64 freeBytes, QSize frameSize, int frameCount);

// The same for the free space of workFolder's file system now.
FrameStorage frameStorageIn(const QString &workFolder, QSize frameSize, int frameCount);

// Deletes 1.png, 2.png, ... up to the first number without a file; the encoder reads the same run.
// With written, every number up to it goes whether or not one before it is missing: frames written
// side by side can leave a gap where one failed.
void removeFrames(const QString &workFolder, int written = 0);
