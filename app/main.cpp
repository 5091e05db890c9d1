#include "app/appform.h"
#include "app/qtcommandlineoptions.h"
#include "app/startuppictures.h"
#include "app/windowcommandline.h"
#include "base/programidentity.h"
#include "platform/namedlock.h"
#include "windowkit/zentrovaapplication.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// --help and --version are answered before any window system is touched, so they work on a
// terminal without a display.
void answerOnTerminal(int argc, char *argv[], WindowCommand command)
{
    QCoreApplication core(argc, argv);
    if (command == WindowCommand::Help) {
        print(stdout, windowHelpText());
    } else {
        const AppIdentity identity = ReadProgramIdentity(QCoreApplication::applicationFilePath());
        print(stdout, identity.productTitle + QLatin1Char(' ') + identity.versionString + QLatin1Char('\n'));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before the application object exists: a wrong command line is said on the terminal
    // whether or not there is a display to open a window on. Qt takes its own options later.
    WindowRequest request;
    try {
        request = parseWindowCommandLine(withoutQtOptions(argumentsOf(argc, argv)));
    } catch (const WindowUsageError &error) {
        print(stderr, QStringLiteral("zentrova: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        print(stderr, QStringLiteral("Try \"zentrova --help\" for more information.\n"));
        return 2;
    }
    if (request.command != WindowCommand::Run) {
        try {
            answerOnTerminal(argc, argv, request.command);
        } catch (const std::exception &error) {
            print(stderr, QStringLiteral("zentrova: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
            return 1;
        }
        return 0;
    }

    // Held for the life of the process; whether another instance holds it too is not looked at.
    CreateNamedLock(QStringLiteral("KESTRANI_Zentrova"));
    ZentrovaApplication app(argc, argv);

    TAppForm form;
    LoadStartupPictures(form, request.pictures, request.notLoaded);
    form.show();
    return app.exec();
}
