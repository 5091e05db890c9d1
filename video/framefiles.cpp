#include "video/framefiles.h"

#include "compositing/graphicsaver.h"

#include <QFile>

QString frameFileName(const QString &workFolder, int number)
{
    return workFolder + QString::number(number) + QStringLiteral(".png");
}

void writeFrame(const QImage &picture, const QString &fileName)
{
    // Frames live only until the encoder has read them: speed beats size and safe replacement.
    SaveGraphicAs(picture, QStringLiteral("png"), fileName, SavePurpose::Scratch);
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
