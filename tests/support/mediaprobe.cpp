/*
 * Runs ffprobe and ffmpeg as child processes and reads their standard output. probe supplies the
 * shared quiet and CSV options for the two ffprobe queries. decodeOneFrame has ffmpeg write one
 * frame as PNG to the pipe, and decodedFrameDigests collects its framemd5 lines. Each waits up to
 * 60 seconds and throws std::runtime_error, carrying the tool's error output, when the tool fails
 * or runs out of time.
 */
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
    // A run that times out, crashes or exits non-zero throws; csv=p=0 leaves only the bare value,
    // which trimmed strips of its newline.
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
    // Empty or non-numeric output throws rather than passing 0 on.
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

namespace {

// filter goes between the input and the output options, so it applies to the decoded stream before
// the one frame is taken.
QImage decodeOneFrame(const QString &fileName, const QStringList &filter)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), fileName}
                                                + filter
                                                + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                                              QStringLiteral("image2pipe"), QStringLiteral("-vcodec"),
                                                              QStringLiteral("png"), QStringLiteral("-")});
    const bool ended = process.waitForFinished(60000);
    // A run that ended normally but produced no decodable PNG also throws.
    const QImage frame = QImage::fromData(process.readAllStandardOutput(), "png");
    if (!ended || process.exitCode() != 0 || frame.isNull())
        throw std::runtime_error("ffmpeg cannot decode a frame of " + fileName.toStdString() + ": "
                                 + process.readAllStandardError().toStdString());
    return frame;
}

} // namespace

// No extra filter, so ffmpeg stops after the first frame it outputs.
QImage firstVideoFrame(const QString &fileName) { return decodeOneFrame(fileName, {}); }

QImage lastVideoFrame(const QString &fileName)
{
    // The clips in tests are short: reversing them in memory is the simplest way to the end.
    return decodeOneFrame(fileName, {QStringLiteral("-vf"), QStringLiteral("reverse")});
}

QStringList decodedFrameDigests(const QString &fileName)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), fileName,
                                             QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    const bool ended = process.waitForFinished(60000);
    if (!ended || process.exitCode() != 0)
        throw std::runtime_error("ffmpeg cannot decode " + fileName.toStdString() + ": "
                                 + process.readAllStandardError().toStdString());
    QStringList digests;
    // framemd5 output starts with comment lines beginning with '#'; only the per-frame lines are
    // kept, in order, with blank ones dropped.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            digests.append(line);
    return digests;
}
