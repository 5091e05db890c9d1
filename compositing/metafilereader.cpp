#include "compositing/metafilereader.h"

#include "base/translate.h"
#include "compositing/metafileheader.h"
#include "compositing/metafilereply.h"
#include "compositing/picturesizepolicy.h"

#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &reason) { throw std::runtime_error(reason.toStdString()); }

} // namespace

HelperLimits MetafileHelperLimits()
{
    HelperLimits limits;
    // The picture at the bound (4 bytes a pixel), the libraries, Qt and the drawing on top.
    limits.memoryBytes = 4 * MaxPicturePixels + (qint64(1536) << 20);
    // A drawing at the bound takes a few seconds of processor time; the wall-clock limit is for a
    // helper that waits on nothing, and leaves room for a busy machine.
    limits.cpuSeconds = 30;
    limits.wallMilliseconds = 60'000;
    limits.maxOutputBytes = 16 + 4 * MaxPicturePixels + (qint64(1) << 20);
    return limits;
}

QImage ReadMetafileApart(QByteArrayView data, MetafileKind kind, const QString &helperProgram, const HelperLimits &limits)
{
    const MetafileCheck check = kind == MetafileKind::Enhanced ? CheckEnhancedMetafile(data) : CheckWindowsMetafile(data);
    if (!check.problem.isEmpty())
        fail(check.problem);
    if (check.width > 0 || check.height > 0) {
        const QString problem = PictureSizeProblem(check.width, check.height);
        if (!problem.isEmpty())
            fail(problem);
    }

    const QString program = helperProgram.isEmpty() ? FindHelperProgram(QString::fromLatin1(MetafileHelperName)) : helperProgram;
    if (program.isEmpty())
        fail(Translate(QStringLiteral("the metafile reader %1 is not installed")).arg(QString::fromLatin1(MetafileHelperName)));
    const QStringList arguments{kind == MetafileKind::Enhanced ? QStringLiteral("emf") : QStringLiteral("wmf")};
    const HelperResult result = RunHelperProcess(program, arguments, data, limits);

    switch (result.ending) {
    case HelperResult::Ending::NotStarted:
        fail(Translate(QStringLiteral("the metafile reader could not be started")));
    case HelperResult::Ending::TimedOut:
        fail(Translate(QStringLiteral("drawing the metafile took longer than %1 seconds")).arg(limits.wallMilliseconds / 1000));
    case HelperResult::Ending::OutputTooLarge:
        fail(Translate(QStringLiteral("the metafile reader gave an unusable answer")));
    case HelperResult::Ending::Signalled:
        if (result.signal == SIGXCPU)
            fail(Translate(QStringLiteral("drawing the metafile took longer than %1 seconds")).arg(limits.cpuSeconds));
        fail(Translate(QStringLiteral("the metafile reader stopped on this file (%1)"))
                 .arg(QString::fromLocal8Bit(strsignal(result.signal))));
    case HelperResult::Ending::Exited:
        break;
    }
    // A picture or the helper's own reason; an exit without either is a failure of its own.
    if (result.output.isEmpty())
        fail(Translate(QStringLiteral("the metafile reader ended without an answer (exit code %1)")).arg(result.exitCode));
    return ParseMetafileReply(result.output);
}
