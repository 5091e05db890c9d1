#pragma once
// A loader's whole file as bytes. In the helper the file is mapped into memory and read through a
// buffer, so this is no copy there.

#include <QByteArray>

class QIODevice;

// Every byte of file from its start; throws std::runtime_error when it holds more than
// maxBytes, with the size and the limit in the reason.
QByteArray DeviceBytes(QIODevice &file, qint64 maxBytes);
