#pragma once
// The colour profile of a screen, as the desktop publishes it, for pictures shown in its colours.

#include <QByteArray>

class QScreen;

// The ICC profile the desktop's colour manager set for screen, as it stands, or empty when none
// is known (sRGB).
QByteArray ScreenProfile(const QScreen *screen);
