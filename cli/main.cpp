#include "cli/clirunner.h"
#include "platform/interruption.h"
#include "platform/namedlock.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Qt's warnings (a decoder's remark about a colour profile, say) are no errors of ours and would
// spoil the silence a script expects; its critical messages still get through.
void keepSeriousMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    catchInterruptions();
    qInstallMessageHandler(keepSeriousMessages);

    // Our arguments are taken before Qt sees any, so that none is read as one of Qt's own options.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // Metafiles with text need the font machinery of a GUI application, but no display: the
    // offscreen platform works on a machine without one.
    static char platformOption[] = "-platform";
    static char platformName[] = "offscreen";
    static char *qtArguments[] = {argv[0], platformOption, platformName, nullptr};
    static int qtArgumentCount = 3;
    // Never taken down: the offscreen platform, when it is, starts fontconfig (reading every font's
    // cache, a tenth of a second or more) only to shut it again, unless a metafile used it. Once
    // the command is done, nothing of the application is wanted.
    new QGuiApplication(qtArgumentCount, qtArguments);

    // Held like the window's: an installer can tell that the program is in use.
    CreateNamedLock(QStringLiteral("KESTRANI_Zentrova"));

    const int status = RunCli(arguments);
    if (status == CliInterrupted)
        endByInterruption();
    return status;
}
