#pragma once
// Reads an animated WebP back with libwebp's own demuxer and decoder: the encoder's prober cannot
// decode animated WebP. What counts is the play time that every frame adds up to, since a WebP
// encoder may fold a frame that did not change into the one before it.

#include <QString>

// Empty when fileName is whole (every chunk complete, every frame's header of the frame's size, the
// last frame decoding) and its frames play for frameCount × frameDurationMs; else what is wrong, in
// words.
QString reasonWebPAnimationIsIncomplete(const QString &fileName, int frameCount, int frameDurationMs);
