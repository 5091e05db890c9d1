/*
 * Writes image files for tests and throws std::runtime_error when a save fails.
 */
#include "support/testfiles.h"

#include <QDir>

#include <stdexcept>

void writeTestImage(const QImage &image, const QString &path)
{
    if (!image.save(path))
        throw std::runtime_error("could not write test image " + path.toStdString());
}

void writeLargeTestPictures(const QString &folder)
{
    const QDir dir(folder);
    QImage camera(7360, 4912, QImage::Format_RGB32);
    camera.fill(largePictureCamera);
    if (!camera.save(dir.filePath(QStringLiteral("camera.jpg")), "JPEG", 90))
        throw std::runtime_error("could not write the camera picture");
    // Freed before the second picture is made, so only one large buffer is alive at a time: 7360 ×
    // 4912 × 4 bytes is about 145 MB, 10000 × 10000 × 4 about 400 MB.
    camera = QImage();
    QImage plain(10000, 10000, QImage::Format_RGB32);
    plain.fill(largePicturePlain);
    if (!plain.save(dir.filePath(QStringLiteral("large.png")), "PNG", 90))
        throw std::runtime_error("could not write the large picture");
}
