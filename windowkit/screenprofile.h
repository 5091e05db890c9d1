#pragma once
// The colour profile of a screen, as the desktop publishes it, for pictures shown in its colours.

#include <QByteArray>

class QScreen;

// The ICC profile the desktop's colour manager set for screen, or empty (sRGB) when none is known.
QByteArray ScreenProfile(const QScreen *screen);
