#pragma once
// The overlay taken apart for a blend that keeps its transparency: its own colours, not drawn over
// anything, and its alpha in the layout BlendBitmap24KeepAlpha reads.

#include <QImage>

struct SeparatedOverlay {
    QImage colour; // Format_BGR888, the picture's colours without the alpha applied
    QImage alpha;  // Format_BGR888, each pixel's alpha in all three bytes; null when all are opaque
};

// Throws std::runtime_error when the copies cannot be allocated.
SeparatedOverlay SeparateOverlayAlpha(const QImage &picture);
