#pragma once
// Writes a GIF for the loader tests (Qt reads GIF but does not write it).

#include <QByteArray>
#include <QImage>

// image may use at most four distinct colours; its alpha is ignored.
QByteArray makeTestGif(const QImage &image);
