// Writes zentrova-cli's bash completion script to the file named on the command line: run when the
// program is built, so the script always names the options the program takes.

#include "cli/bashcompletion.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    const QByteArray script = bashCompletionScript().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(script) != script.size() || !file.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
