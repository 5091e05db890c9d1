#include "app/appform.h"
#include "base/programidentity.h"
#include "app/startuppictures.h"
#include "app/windowcommandline.h"
#include "windowkit/zentrovaapplication.h"
#include "platform/namedlock.h"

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
// terminal without a display. Qt's own options are still in the list here, so a line that does
// not parse yet is left for the full check once Qt has taken its options.
bool answeredOnTerminal(int argc, char *argv[])
{
    WindowRequest request;
    try {
        request = parseWindowCommandLine(argumentsOf(argc, argv));
    } catch (const WindowUsageError &) {
        return false;
    }
    if (request.command == WindowCommand::Run)
        return false;
    QCoreApplication core(argc, argv);
    if (request.command == WindowCommand::Help) {
        print(stdout, windowHelpText());
    } else {
        const AppIdentity identity = ReadProgramIdentity(QCoreApplication::applicationFilePath());
        print(stdout, identity.productTitle + QLatin1Char(' ') + identity.versionString + QLatin1Char('\n'));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        if (answeredOnTerminal(argc, argv))
            return 0;
    } catch (const std::exception &error) {
        print(stderr, QStringLiteral("zentrova: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        return 1;
    }

    // Held for the life of the process; whether another instance holds it too is not looked at.
    CreateNamedLock(QStringLiteral("KESTRANI_Zentrova"));
    ZentrovaApplication app(argc, argv);

    WindowRequest request;
    try {
        request = parseWindowCommandLine(QCoreApplication::arguments().mid(1));
    } catch (const WindowUsageError &error) {
        print(stderr, QStringLiteral("zentrova: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        print(stderr, QStringLiteral("Try \"zentrova --help\" for more information.\n"));
        return 2;
    }

    TAppForm form;
    LoadStartupPictures(form, request.pictures);
    form.show();
    return app.exec();
}
