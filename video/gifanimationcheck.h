#pragma once
// Reads an animated GIF back by walking its blocks: every block must be whole and the file must
// reach its trailer, which the encoder writes last. Decoding every frame to learn the same costs
// as much as a tenth of making the file.

#include <QString>

// Empty when fileName is whole (a GIF whose every block fits in the file, up to its trailer) and
// its frames play for frameCount × frameDurationMs (one frame less is tolerated, as for every
// video); else what is wrong, in words.
QString reasonGifAnimationIsIncomplete(const QString &fileName, int frameCount, int frameDurationMs);
