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

} // namespace

int RunConsoleCommand(const QString &commandLine, const QString &folder, ConsoleLog &log)
{
    log.appendLine(QStringLiteral("Commencing processing..."));
    int status = -1;
    try {
        ConsoleProcess process;
        if (process.start(commandLine, folder)) {
            // One decoder for the whole run keeps a character that straddles two reads whole.
            QStringDecoder decoder(QStringDecoder::System);
            for (QByteArray piece = process.read(readSize); !piece.isEmpty(); piece = process.read(readSize)) {
                const QString text = decoder.decode(piece);
                if (!text.isEmpty())
                    log.appendText(text);
            }
            status = process.wait();
        }
    } catch (...) {
        writeClosingLines(log);
        throw;
    }
    writeClosingLines(log);
    return status;
}
