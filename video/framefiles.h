#pragma once
// The numbered frame files of a video export in the work folder: 1.png, 2.png, ... (decimal, no
// leading zeros), how one is written, and how a run of them is removed.

#include <QImage>
#include <QString>

// workFolder ends in a separator; number counts from 1.
QString frameFileName(const QString &workFolder, int number);

// Writes picture as a quickly compressed PNG; raises std::runtime_error with the file's name
// when it cannot.
void writeFrame(const QImage &picture, const QString &fileName);

// Deletes 1.png, 2.png, ... up to the first number without a file; the encoder reads the same run.
void removeFrames(const QString &workFolder);
