#pragma once
// Reads an animated PNG back by walking its chunks, each checked against its own CRC, up to the
// end chunk the encoder writes last; the frame count the file declares up front, which the encoder
// fills in once it is done, must be the frames it holds. Decoding every frame to learn the same
// costs seconds.

#include <QString>

// Empty when fileName is whole (every chunk complete with a matching CRC, ending with IEND, as
// many frames as its animation control chunk declares) and its frames play for frameCount ×
// frameDurationMs (one frame less is tolerated, as for every video); else what is wrong, in words.
QString reasonApngAnimationIsIncomplete(const QString &fileName, int frameCount, int frameDurationMs);
