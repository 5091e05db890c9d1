#pragma once
// How a fade export is shaped beyond its file name: the size of its frames and, for the animated
// pictures (GIF, WebP, PNG), how they play and how finely WebP keeps them. The format itself
// follows the output file's extension.

#include <QString>

struct FadeOutputOptions {
    int width = 0;          // frames scaled to this many pixels wide (Lanczos), aspect kept; 0 keeps the picture's
    bool playOnce = false;  // animations play once and stay on the last frame instead of looping
    int quality = 90;       // WebP's quality 0..100; 100 is lossless
};

enum class FadeOutputKind { Video, Gif, WebP, Apng };

// By extension: .gif, .webp and .apng are animations, anything else a video.
FadeOutputKind fadeOutputKind(const QString &fileName);
inline bool isAnimation(FadeOutputKind kind) { return kind != FadeOutputKind::Video; }
