#include "video/videocheck.h"

#include "base/translate.h"
#include "platform/consoleprocess.h"
#include "video/apnganimationcheck.h"
#include "video/encodercommand.h"
#include "video/encoderenvironment.h"
#include "video/gifanimationcheck.h"
#include "video/webpanimationcheck.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString proberProgram(const QString &programFolder)
{
    const QString name = programFileName(QStringLiteral("ffprobe"));
    const QFileInfo shipped(QDir(programFolder).filePath(name));
    return shipped.isFile() && shipped.isExecutable() ? shipped.filePath() : name;
}

// The prober's list of one file, as its concat reader takes it: the name between single quotes,
// each quote in it closed, escaped and opened again; only the file protocol is let through.
QByteArray listNaming(const QString &fileName)
{
    QByteArray name = QFile::encodeName(fileName);
    name.replace('\'', "'\\''");
    return "file 'file:" + name + "'\n";
}

QStringList countingOptions(const QString &count, const QString &entry)
{
    return {count, QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=") + entry, QStringLiteral("-of"), QStringLiteral("csv=p=0")};
}

// Reading every packet without decoding finds a file cut short anywhere, also in formats without an
// index (their reader complains or comes up short); decoding frames finds a last frame cut in half.
QStringList packetCounting() { return countingOptions(QStringLiteral("-count_packets"), QStringLiteral("nb_read_packets")); }
QStringList frameCounting() { return countingOptions(QStringLiteral("-count_frames"), QStringLiteral("nb_read_frames")); }

bool listCanName(const QString &fileName)
{
    return !fileName.contains(QLatin1Char('\n')) && !fileName.contains(QLatin1Char('\r'));
}

// Animations are read back in-process, by the formats' own structure: the prober cannot decode
// animated WebP, and counting a GIF's or an APNG's packets misses a last frame cut short, which
// only decoding every frame would find.
QString reasonAnimationIsIncomplete(const QString &fileName, int frameCount)
{
    switch (fadeOutputKind(fileName)) {
    case FadeOutputKind::Gif:
        return reasonGifAnimationIsIncomplete(fileName, frameCount, frameDurationMs());
    case FadeOutputKind::WebP:
        return reasonWebPAnimationIsIncomplete(fileName, frameCount, frameDurationMs());
    case FadeOutputKind::Apng:
        return reasonApngAnimationIsIncomplete(fileName, frameCount, frameDurationMs());
    case FadeOutputKind::Video:
        break;
    }
    return {};
}

void useEncoderEnvironment(QProcess &prober)
{
    // The prober decodes frames into fresh buffers, as the encoder reads them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QByteArray &entry : encoderEnvironment())
        environment.insert(QString::fromLocal8Bit(entry.left(entry.indexOf('='))), QString::fromLocal8Bit(entry.mid(entry.indexOf('=') + 1)));
    prober.setProcessEnvironment(environment);
}

void stop(QProcess &prober)
{
    if (prober.state() != QProcess::NotRunning) {
        prober.kill();
        prober.waitForFinished(-1);
    }
}

QStringList quietly() { return {QStringLiteral("-v"), QStringLiteral("error")}; }
QStringList namedFile(const QString &fileName) { return {QStringLiteral("file:") + fileName}; }

struct ProberResult {
    QString problem;   // why the prober failed, or what it complained of, in words
    int count = 0;     // what it counted
};

ProberResult finish(QProcess &prober)
{
    prober.waitForFinished(-1);
    const QString complaint = QString::fromLocal8Bit(prober.readAllStandardError()).trimmed();
    if (prober.exitStatus() != QProcess::NormalExit || prober.exitCode() != 0 || !complaint.isEmpty())
        return {Translate(QStringLiteral("the video cannot be read back%1"))
                    .arg(complaint.isEmpty() ? QString() : QStringLiteral(" (") + complaint.section(QLatin1Char('\n'), -1) + QLatin1Char(')')),
                0};
    // A file named outright lists its programs too, each with the stream again: the first line counts.
    bool isNumber = false;
    const QString output = QString::fromLatin1(prober.readAllStandardOutput()).trimmed();
    const int count = output.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toInt(&isNumber);
    return {QString(), isNumber ? count : 0};
}

QString startFailure(const QProcess &prober)
{
    return Translate(QStringLiteral("the video could not be checked: ffprobe could not be started (%1)")).arg(prober.errorString());
}

QString shortOf(int count, int expected)
{
    return Translate(QStringLiteral("the video holds %1 of its %2 frames")).arg(count).arg(expected);
}

// Seconds into the video where its last two frames begin (it plays 25 frames a second).
QString lastFramesStart(int expected)
{
    return QString::number(std::max(0, expected - 2) / 25.0, 'f', 2);
}

} // namespace

VideoReadBack::VideoReadBack(const QString &fileName, const QString &programFolder)
    : m_fileName(QFileInfo(fileName).absoluteFilePath())
    , m_program(proberProgram(programFolder))
    , m_animation(isAnimation(fadeOutputKind(fileName)))
{
    useEncoderEnvironment(m_prober);
    useEncoderEnvironment(m_lastFrames);
    // The name comes through standard input as a list of one, so the probers can start now; a name
    // with a line break in it, which no list line holds, is given on the command line once the
    // video is there.
    if (!listCanName(fileName) || m_animation)
        return;
    // Starting (loading their libraries) is all they do until the video is there: work for a core
    // nobody else needs, so they give way to the encoder's start and the pictures' loading, which
    // decide how soon the video is done. At the end they are all that runs.
    for (QProcess *early : {&m_prober, &m_lastFrames})
        runBelowNormalPriority(*early);
    const QStringList listed = quietly()
                               + QStringList{QStringLiteral("-protocol_whitelist"), QStringLiteral("file,pipe"), QStringLiteral("-f"),
                                             QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"),
                                             QStringLiteral("-i"), QStringLiteral("pipe:0")};
    m_prober.start(m_program, listed + packetCounting());
    m_lastFrames.start(m_program, listed + frameCounting());
}

VideoReadBack::~VideoReadBack()
{
    stop(m_prober);
    stop(m_lastFrames);
}

QString VideoReadBack::reasonVideoIsIncomplete(int frameCount)
{
    if (m_animation)
        return reasonAnimationIsIncomplete(m_fileName, frameCount);
    const int expected = encodedFrameCount(m_fileName, frameCount);

    // The last frames are decoded meanwhile, on the other core, by a prober that enters the video
    // near its end.
    const QString lastStart = lastFramesStart(expected);
    if (!listCanName(m_fileName)) {
        m_prober.setStandardInputFile(QProcess::nullDevice());
        m_prober.start(m_program, quietly() + namedFile(m_fileName) + packetCounting());
        m_lastFrames.setStandardInputFile(QProcess::nullDevice());
        m_lastFrames.start(m_program, quietly() + QStringList{QStringLiteral("-read_intervals"), lastStart + QLatin1Char('%')}
                                          + namedFile(m_fileName) + frameCounting());
    }
    if (!m_prober.waitForStarted())
        return startFailure(m_prober);
    if (listCanName(m_fileName)) {
        m_prober.write(listNaming(m_fileName));
        m_lastFrames.write(listNaming(m_fileName) + "inpoint " + lastStart.toLatin1() + '\n');
    }
    m_prober.closeWriteChannel();
    m_lastFrames.closeWriteChannel();
    const ProberResult whole = finish(m_prober);
    if (!whole.problem.isEmpty())
        return whole.problem;
    if (whole.count < expected - 1)
        return shortOf(whole.count, expected);

    if (!m_lastFrames.waitForStarted())
        return startFailure(m_lastFrames);
    const ProberResult last = finish(m_lastFrames);
    if (last.problem.isEmpty() && last.count > 0)
        return {};
    // Not clean from near the end: whether the video is, only decoding it all tells.
    QProcess allFrames;
    useEncoderEnvironment(allFrames);
    allFrames.setStandardInputFile(QProcess::nullDevice());
    allFrames.start(m_program, quietly() + namedFile(m_fileName) + frameCounting());
    if (!allFrames.waitForStarted())
        return startFailure(allFrames);
    const ProberResult decoded = finish(allFrames);
    if (!decoded.problem.isEmpty())
        return decoded.problem;
    if (decoded.count < expected - 1)
        return shortOf(decoded.count, expected);
    return {};
}
