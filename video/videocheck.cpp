#include "video/videocheck.h"

#include "app/translate.h"
#include "platform/consoleprocess.h"
#include "video/encodercommand.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

QString proberProgram(const QString &programFolder)
{
    const QString name = programFileName(QStringLiteral("ffprobe"));
    const QFileInfo shipped(QDir(programFolder).filePath(name));
    return shipped.isFile() && shipped.isExecutable() ? shipped.filePath() : name;
}

} // namespace

QString incompleteVideoReason(const QString &fileName, int frameCount, const QString &programFolder)
{
    // Decoding every frame finds a file cut short anywhere, also in formats without an index.
    QProcess prober;
    prober.setStandardInputFile(QProcess::nullDevice());
    prober.start(proberProgram(programFolder),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
                  QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                  QStringLiteral("-of"), QStringLiteral("csv=p=0"), QStringLiteral("file:") + fileName});
    if (!prober.waitForStarted())
        return Translate(QStringLiteral("the video could not be checked: ffprobe could not be started (%1)")).arg(prober.errorString());
    prober.waitForFinished(-1);
    const QString complaint = QString::fromLocal8Bit(prober.readAllStandardError()).trimmed();
    if (prober.exitStatus() != QProcess::NormalExit || prober.exitCode() != 0 || !complaint.isEmpty())
        return Translate(QStringLiteral("the video cannot be read back%1"))
            .arg(complaint.isEmpty() ? QString() : QStringLiteral(" (") + complaint.section(QLatin1Char('\n'), -1) + QLatin1Char(')'));
    bool isNumber = false;
    const int frames = QString::fromLatin1(prober.readAllStandardOutput()).trimmed().section(QLatin1Char(','), 0, 0).toInt(&isNumber);
    const int expected = encodedFrameCount(frameCount);
    if (!isNumber || frames < expected - 1)
        return Translate(QStringLiteral("the video holds %1 of its %2 frames")).arg(isNumber ? frames : 0).arg(expected);
    return {};
}
