#include "video/videocheck.h"

#include "base/translate.h"
#include "platform/consoleprocess.h"
#include "video/encodercommand.h"
#include "video/encoderenvironment.h"
#include "video/webpanimationcheck.h"

#include <QDir>
#include <QFileInfo>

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

// The options that make the prober read every frame and print how many it read.
const QStringList countingOptions = {QStringLiteral("-count_frames"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                     QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                                     QStringLiteral("-of"), QStringLiteral("csv=p=0")};

bool listCanName(const QString &fileName)
{
    return !fileName.contains(QLatin1Char('\n')) && !fileName.contains(QLatin1Char('\r'));
}

// The prober cannot decode animated WebP; libwebp reads those back instead.
bool isWebP(const QString &fileName) { return fadeOutputKind(fileName) == FadeOutputKind::WebP; }

} // namespace

VideoReadBack::VideoReadBack(const QString &fileName, const QString &programFolder)
    : m_fileName(QFileInfo(fileName).absoluteFilePath())
    , m_program(proberProgram(programFolder))
{
    // The prober decodes every frame into fresh buffers, as the encoder reads them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QByteArray &entry : encoderEnvironment())
        environment.insert(QString::fromLocal8Bit(entry.left(entry.indexOf('='))), QString::fromLocal8Bit(entry.mid(entry.indexOf('=') + 1)));
    m_prober.setProcessEnvironment(environment);
    // Reading every frame finds a file cut short anywhere, also in formats without an index, and a
    // last frame cut in half. The name comes through standard input as a list of one, so the
    // prober can start now; a name with a line break in it, which no list line holds, is given
    // on the command line once the video is there.
    if (listCanName(fileName) && !isWebP(fileName))
        m_prober.start(m_program, QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"),
                                              QStringLiteral("file,pipe"), QStringLiteral("-f"), QStringLiteral("concat"),
                                              QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), QStringLiteral("pipe:0")}
                                      + countingOptions);
}

VideoReadBack::~VideoReadBack()
{
    if (m_prober.state() != QProcess::NotRunning) {
        m_prober.kill();
        m_prober.waitForFinished(-1);
    }
}

QString VideoReadBack::reasonVideoIsIncomplete(int frameCount)
{
    if (isWebP(m_fileName))
        return reasonWebPAnimationIsIncomplete(m_fileName, frameCount, frameDurationMs());
    if (!listCanName(m_fileName)) {
        m_prober.setStandardInputFile(QProcess::nullDevice());
        m_prober.start(m_program, QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("file:") + m_fileName}
                                      + countingOptions);
    }
    if (!m_prober.waitForStarted())
        return Translate(QStringLiteral("the video could not be checked: ffprobe could not be started (%1)")).arg(m_prober.errorString());
    if (listCanName(m_fileName))
        m_prober.write(listNaming(m_fileName));
    m_prober.closeWriteChannel();
    m_prober.waitForFinished(-1);
    const QString complaint = QString::fromLocal8Bit(m_prober.readAllStandardError()).trimmed();
    if (m_prober.exitStatus() != QProcess::NormalExit || m_prober.exitCode() != 0 || !complaint.isEmpty())
        return Translate(QStringLiteral("the video cannot be read back%1"))
            .arg(complaint.isEmpty() ? QString() : QStringLiteral(" (") + complaint.section(QLatin1Char('\n'), -1) + QLatin1Char(')'));
    bool isNumber = false;
    const int frames = QString::fromLatin1(m_prober.readAllStandardOutput()).trimmed().section(QLatin1Char(','), 0, 0).toInt(&isNumber);
    const int expected = encodedFrameCount(m_fileName, frameCount);
    if (!isNumber || frames < expected - 1)
        return Translate(QStringLiteral("the video holds %1 of its %2 frames")).arg(isNumber ? frames : 0).arg(expected);
    return {};
}
