#include "video/encodercopy.h"

#include "video/encodercommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

void copyEncoderToWorkFolder(const QString &programFolder, const QString &workFolder)
{
    const QFileInfo source(QDir(programFolder).filePath(encoderProgramName()));
    if (!source.isFile())
        return;
    const QString target = QDir(workFolder).filePath(encoderProgramName());
    // When the work folder is the program's own folder the two names are one file: removing the
    // "old copy" would delete the encoder itself.
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == source.canonicalFilePath())
        return;
    QFile::remove(target);
    QFile file(source.filePath());
    if (!file.copy(target))
        throw std::runtime_error("Cannot copy the encoder to " + target.toStdString() + ": "
                                 + file.errorString().toStdString());
}
