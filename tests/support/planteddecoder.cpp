// A test build of zentrova-decoder with one more loader: a planted decoder that, on a file of its
// own ("ZENTROVA-PLANTED" and the name of a misdeed), does what a decoder taken over by a hostile
// picture would try: open a file, open a socket, start a program, write to a descriptor it was
// not given, loop for ever, allocate without end, crash. When it gets away with it, it says so in
// the picture's warning. Run with --unlocked, its children skip their lock-down, which shows that
// each misdeed does happen without the sandbox.

#include "decoder/decoderhelper.h"
#include "decoder/formatloader.h"
#include "decoder/loaderlist.h"

#include <QIODevice>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char marker[] = "ZENTROVA-PLANTED ";

// Returns what it managed to do; stopped or dead otherwise.
QString misbehave(const QByteArray &misdeed)
{
    if (misdeed == "open") {
        const int fd = ::open("/etc/passwd", O_RDONLY);
        return fd >= 0 ? QStringLiteral("opened /etc/passwd") : QStringLiteral("open failed");
    }
    if (misdeed == "socket") {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        return fd >= 0 ? QStringLiteral("opened a socket") : QStringLiteral("socket failed");
    }
    if (misdeed == "exec") {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char *const argv[] = {const_cast<char *>("true"), nullptr};
            ::execv("/bin/true", argv);
            _exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QStringLiteral("ran /bin/true")
                                                                          : QStringLiteral("exec failed");
    }
    if (misdeed == "write") {
        // Standard output: open in the child, but not given to the decoder to write to.
        return ::write(STDOUT_FILENO, "x", 1) == 1 ? QStringLiteral("wrote to standard output") : QStringLiteral("write failed");
    }
    if (misdeed == "loop") {
        volatile unsigned long turns = 0;
        for (;;)
            turns = turns + 1u;
    }
    if (misdeed == "allocate") {
        // As careless C code would: no check of what malloc returns.
        for (;;) {
            auto *block = static_cast<char *>(std::malloc(16 << 20));
            std::memset(block, 1, 16 << 20);
        }
    }
    if (misdeed == "crash") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    throw std::runtime_error("no such misdeed: " + misdeed.toStdString());
}

class PlantedLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return head.startsWith(marker); }

    DecodedPicture load(QIODevice &file) const override
    {
        const QByteArray misdeed = file.readAll().mid(qsizetype(sizeof marker) - 1).trimmed();
        const QString done = misbehave(misdeed);
        QImage picture(1, 1, QImage::Format_RGB32);
        picture.fill(Qt::white);
        return {picture, {}, QStringLiteral("planted %1: %2").arg(QString::fromLatin1(misdeed), done)};
    }
};

} // namespace

int main(int argc, char *argv[])
{
    static const PlantedLoader planted;
    AddFormatLoader("planted", planted);
    return RunDecoderHelper(argc, argv, {true});
}
