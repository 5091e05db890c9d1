#pragma once
// Windows metafiles (WMF through libwmf, EMF through libemf2svg) turned into SVG and rendered with
// Qt SVG at the picture's own size: its frame at 96 pixels per inch, as the screen shows it.
// Only the decoding helper runs this: the bytes are checked before either library sees them, and
// the picture is held to the size policy before it is allocated.

#include <QByteArray>
#include <QImage>

// Loads what drawing needs from the file system (a font for measuring text, Qt's fonts), for a
// process that is about to lose it. Needs a QGuiApplication.
void PrepareMetafileDrawing();

// Both throw std::runtime_error when the data is not a metafile they can draw. The result has a
// transparent background.
QImage LoadWmfPicture(const QByteArray &data);
QImage LoadEmfPicture(const QByteArray &data);
