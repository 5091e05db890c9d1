#pragma once
// Small helpers for tests that make their own files.

#include <QImage>
#include <QString>

// Writes an image to path in the format its extension names; fails the running test otherwise.
void writeTestImage(const QImage &image, const QString &path);
