#include "support/mediaprobe.h"

#include <QProcess>

#include <stdexcept>

namespace {

QString probe(const QStringList &arguments, const QString &fileName)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error")} + arguments
                      + QStringList{QStringLiteral("-of"), QStringLiteral("csv=p=0"), fileName});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("ffprobe cannot read " + fileName.toStdString() + ": "
                                 + process.readAllStandardError().toStdString());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

double videoDuration(const QString &fileName)
{
    const QString text = probe({QStringLiteral("-show_entries"), QStringLiteral("format=duration")}, fileName);
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok)
        throw std::runtime_error("ffprobe gave no duration for " + fileName.toStdString());
    return seconds;
}

QString videoCodec(const QString &fileName)
{
    return probe({QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=codec_name")},
                 fileName);
}
