#pragma once
// Small helpers for tests that make their own files.

#include <QColor>
#include <QImage>
#include <QString>

// Writes an image to path in the format its extension names; fails the running test otherwise.
void writeTestImage(const QImage &image, const QString &path);

// Pictures of real sizes, each one flat colour: "camera.jpg", 7360 × 4912 (45 MP) in
// largePictureCamera, and "large.png", 10000 × 10000 (100 MP) in largePicturePlain, written into folder.
inline const QColor largePictureCamera(200, 100, 50);
inline const QColor largePicturePlain(10, 20, 250);
void writeLargeTestPictures(const QString &folder);
