#include "video/framefiles.h"

#include <QFile>
#include <QImageWriter>

#include <stdexcept>

QString frameFileName(const QString &workFolder, int number)
{
    return workFolder + QString::number(number) + QStringLiteral(".png");
}

void writeFrame(const QImage &picture, const QString &fileName)
{
    // Frames live only until the encoder has read them, so speed beats size.
    QImageWriter writer(fileName, "png");
    writer.setCompression(1);
    if (!writer.write(picture))
        throw std::runtime_error("Cannot write the video frame " + fileName.toStdString() + ": "
                                 + writer.errorString().toStdString());
}

void removeFrames(const QString &workFolder)
{
    for (int number = 1;; ++number) {
        const QString name = frameFileName(workFolder, number);
        if (!QFile::exists(name))
            break;
        QFile::remove(name);
    }
}
