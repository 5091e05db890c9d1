#include "video/framefiles.h"

#include "compositing/graphicsaver.h"

#include <QFile>
#include <QStorageInfo>

QString frameFileName(const QString &workFolder, int number)
{
    return workFolder + QString::number(number) + QStringLiteral(".png");
}

void writeFrame(const QImage &picture, const QString &fileName, FrameStorage storage)
{
    // Frames live only until the encoder has read them: speed beats size and safe replacement.
    SaveGraphicAs(picture, QStringLiteral("png"), fileName,
                  storage == FrameStorage::Stored ? SavePurpose::Scratch : SavePurpose::CompressedScratch);
}

FrameStorage frameStorageFor(qint64 freeBytes, QSize frameSize, int frameCount)
{
    // A stored PNG is its rows with a filter byte each, plus a few bytes per 64 KiB block and
    // per chunk: a thousandth covers that.
    const qint64 rowBytes = 1 + 3 * qint64(frameSize.width());
    const qint64 frameBytes = rowBytes * frameSize.height() * 1001 / 1000 + 1024;
    return frameBytes * qMax(frameCount, 1) <= freeBytes / 2 ? FrameStorage::Stored : FrameStorage::Compressed;
}

FrameStorage frameStorageIn(const QString &workFolder, QSize frameSize, int frameCount)
{
    const QStorageInfo storage(workFolder);
    // A file system that cannot say how full it is gets the frames that need the least room.
    if (!storage.isValid() || !storage.isReady())
        return FrameStorage::Compressed;
    return frameStorageFor(storage.bytesAvailable(), frameSize, frameCount);
}

void removeFrames(const QString &workFolder, int written)
{
    for (int number = 1;; ++number) {
        const QString name = frameFileName(workFolder, number);
        if (number > written && !QFile::exists(name))
            break;
        QFile::remove(name);
    }
}
