#pragma once
// The one way the frame writers put their bytes on the encoder's input.

#include <QtGlobal>

class QIODevice;

// Writes all size bytes of data to device. Throws std::runtime_error with the device's reason when
// it takes fewer.
void WriteFrameBytes(QIODevice &device, const char *data, qint64 size);
