#pragma once
// The display copy of a picture: scaled smoothly to the size it is shown at. It only serves the
// screen; what is exported is always the picture itself.

#include <QImage>
#include <QSize>

// The picture smoothly scaled to size (proportions as given). A large 24-bit picture is first
// averaged over whole blocks of pixels, which looks the same as Qt's smooth scaling of the whole
// picture and costs a fraction of it; anything else goes to Qt directly.
QImage ScaleForDisplay(const QImage &picture, const QSize &size);
