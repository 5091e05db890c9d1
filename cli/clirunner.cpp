/*
 * Runs one command line: a first word "batch" sends the rest to the batch runner, and anything
 * else is parsed into a request and dispatched by its command. Exceptions from parsing or running
 * become exit statuses. A usage error also prints a pointer to --help and gives CliUsageError. An
 * Interrupted gives CliInterrupted with no message. Any other std::exception prints its text and
 * gives CliFailed.
 */
#include "cli/clirunner.h"

#include "base/programidentity.h"
#include "base/translate.h"
#include "cli/batchcommand.h"
#include "cli/clipictures.h"
#include "cli/commandline.h"
#include "cli/helptext.h"
#include "cli/composecommand.h"
#include "cli/videocommand.h"
#include "cli/videoprogress.h"
#include "platform/terminal.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

namespace {

// Flushing after each write sends every message out at once and in order, even when the stream is
// a buffered pipe.
void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void printError(const QString &message)
{
    print(stderr, QStringLiteral("zentrova-cli: ") + message + QLatin1Char('\n'));
}

void printWarning(const QString &warning)
{
    print(stderr, Translate(QStringLiteral("zentrova-cli: warning: %1\n")).arg(warning));
}

int runRequest(const CliRequest &request)
{
    switch (request.command) {
    case CliCommand::Help:
        print(stdout, helpText());
        break;
    case CliCommand::Version: {
        const AppIdentity identity = ReadProgramIdentity(QCoreApplication::applicationFilePath());
        print(stdout, identity.productTitle + QLatin1Char(' ') + identity.versionString + QLatin1Char('\n'));
        break;
    }
    case CliCommand::Compose:
        RunComposeCommand(request, printWarning);
        break;
    case CliCommand::Video: {
        // Progress only for a person watching; scripts and logs get errors alone.
        VideoProgress progress(standardErrorIsTerminal(), stderr);
        RunVideoCommand(request, progress, printWarning);
        break;
    }
    }
    // Commands report failure only by throwing, so getting here means the command succeeded.
    return CliDone;
}

} // namespace

int RunCli(const QStringList &arguments)
{
    // A batch has options and exit statuses of its own.
    if (!arguments.isEmpty() && arguments.constFirst() == QLatin1String("batch"))
        return RunBatchCli(arguments.mid(1));
    try {
        return runRequest(parseCommandLine(arguments));
    } catch (const UsageError &error) {
        printError(QString::fromUtf8(error.what()));
        print(stderr, Translate(QStringLiteral("Try \"zentrova-cli --help\" for more information.\n")));
        return CliUsageError;
    } catch (const Interrupted &) {
        return CliInterrupted;
    } catch (const std::exception &error) {
        printError(QString::fromUtf8(error.what()));
        return CliFailed;
    }
}
