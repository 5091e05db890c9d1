#pragma once
// Where a loader decodes its picture. Inside the decoding helper the first picture of a job is
// made in memory that goes to the caller as it is (a sealed memory file), so a 45-megapixel photo
// is never copied on its way; everywhere else (tests, fuzzing) it is ordinary memory.

#include "platform/sealedmemory.h"

#include <QImage>

#include <memory>

// An uninitialised picture of this size and format, as QImage(size, format) makes it: null when
// the memory cannot be had.
QImage NewPicture(QSize size, QImage::Format format);

// The helper's side: from now on the first NewPicture() of this process lives in memory that can
// be sealed and sent.
void UseSendableMemoryForPictures();

// The sendable memory under picture, when NewPicture() made it there; null otherwise. The memory
// is the caller's from then on.
std::unique_ptr<SealableMemory> TakeSendableMemory(const QImage &picture);
