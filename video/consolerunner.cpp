#include "video/consolerunner.h"

#include "platform/consoleprocess.h"

#include <QStringDecoder>

namespace {

void writeClosingLines(ConsoleLog &log)
{
    log.appendLine(QStringLiteral("Processing completed successfully."));
    log.appendLine(QStringLiteral("**********************************"));
    log.appendLine(QString());
}

// Reads in small pieces so that the log follows the command as it talks.
constexpr qsizetype readSize = 255;
constexpr int idleIntervalMs = 100;

// Waits for output, calling the watch's hooks meanwhile; stops the command once asked to.
void waitForOutput(ConsoleProcess &process, const ConsoleRunWatch &watch, bool &stopped)
{
    if (!watch.idle && !watch.stopRequested)
        return;
    while (!process.waitForOutput(idleIntervalMs)) {
        if (watch.idle)
            watch.idle();
        if (!stopped && watch.stopRequested && watch.stopRequested()) {
            process.stop();
            stopped = true;
        }
    }
}

} // namespace

int RunConsoleCommand(const QString &commandLine, const QString &folder, ConsoleLog &log, const ConsoleRunWatch &watch,
                      const QByteArrayList &extraEnvironment)
{
    log.appendLine(QStringLiteral("Commencing processing..."));
    int status = -1;
    try {
        ConsoleProcess process;
        if (process.start(commandLine, folder, ChildInput::Empty, extraEnvironment)) {
            // One decoder for the whole run keeps a character that straddles two reads whole.
            QStringDecoder decoder(QStringDecoder::System);
            bool stopped = false;
            for (;;) {
                waitForOutput(process, watch, stopped);
                const QByteArray piece = process.read(readSize);
                if (piece.isEmpty())
                    break;
                const QString text = decoder.decode(piece);
                if (!text.isEmpty())
                    log.appendText(text);
            }
            status = process.wait();
            if (stopped)
                status = -1;
        }
    } catch (...) {
        writeClosingLines(log);
        throw;
    }
    writeClosingLines(log);
    return status;
}
