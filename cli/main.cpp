#include "cli/clirunner.h"
#include "platform/interruption.h"
#include "platform/namedlock.h"

#include <QCoreApplication>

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

    // No window and no text is drawn here (pictures are decoded by the helper, metafiles with
    // their text included): a core application spares the platform plugin and, at exit, the font
    // configuration a GUI application would read.
    // Pictures get the resolution they had when this was a GUI application on the offscreen
    // platform: 96 dots an inch, written into every JPEG, PNG and TIFF.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    int qtArgumentCount = 1;
    char *qtArguments[] = {argv[0], nullptr};
    QCoreApplication app(qtArgumentCount, qtArguments);

    // Held like the window's: an installer can tell that the program is in use.
    CreateNamedLock(QStringLiteral("KESTRANI_Zentrova"));

    const int status = RunCli(arguments);
    if (status == CliInterrupted)
        endByInterruption();
    return status;
}
