#include "decoder/decoderhelper.h"

#include "compositing/decoderprotocol.h"
#include "decoder/decodingjob.h"
#include "decoder/loaderlist.h"
#include "decoder/metafilepicture.h"
#include "decoder/processorcount.h"
#include "platform/forkserver.h"
#include "platform/sandbox.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Loaders write nothing to stderr, and neither does Qt on their behalf.
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Qt loads its image plugins when a picture of their kind is first read; the children could not.
void loadImagePlugins()
{
    QByteArray nothing("....");
    for (const char *format : {"gif", "ico", "jpeg", "tiff", "bmp"}) {
        QBuffer buffer(&nothing);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        reader.canRead();
    }
}

// Only metafiles draw text: their jobs, and those whose format is chosen by the content (which may
// be a metafile), go to the server that has the fonts.
bool needsFonts(QByteArrayView requestBytes)
{
    decoderprotocol::Request request;
    if (!decoderprotocol::decodeRequest(requestBytes, request))
        return false;
    return request.loader.isEmpty() || request.loader == "wmf" || request.loader == "emf";
}

int serveJobs(int controlFd, bool unlocked, const ForkServerRelay *relay)
{
    if (!unlocked)
        EnterEmptyNamespaces();
    return RunForkServer(
        controlFd, [unlocked](int file, int reply, QByteArrayView request) { return RunDecodingJob(file, reply, request, !unlocked); },
        relay);
}

// The server for metafiles. Drawing their text takes Qt's font machinery and fontconfig's
// configuration, which cost more to load than all the rest, and fonts in memory make every child
// forked after them dearer: this server, forked before the file system is given up, waits without
// any of it until its first job comes, and only then loads it all and gives up the file system in
// turn. A program that never opens a metafile never pays for them.
[[noreturn]] void runMetafileServer(char *program, int controlFd, bool unlocked)
{
    pollfd first{controlFd, POLLIN, 0};
    while (::poll(&first, 1, -1) < 0 && errno == EINTR) {
    }
    // Ended unused: the server has gone.
    if ((first.revents & POLLHUP) || !(first.revents & POLLIN))
        _exit(0);
    // Text in a metafile needs the font machinery of a GUI application, but never a display.
    char platformOption[] = "-platform";
    char platformName[] = "offscreen";
    char *qtArguments[] = {program, platformOption, platformName, nullptr};
    int qtArgumentCount = 3;
    QGuiApplication app(qtArgumentCount, qtArguments);
    PrepareMetafileDrawing();
    _exit(serveJobs(controlFd, unlocked, nullptr));
}

} // namespace

int RunDecoderHelper(int argc, char **argv, const DecoderHelperOptions &options)
{
    bool serve = false;
    bool unlocked = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--serve") == 0)
            serve = true;
        else if (options.honourUnlocked && std::strcmp(argv[i], "--unlocked") == 0)
            unlocked = true;
        else
            serve = false, argc = 0;
    }
    if (!serve) {
        std::fprintf(stderr, "%s decodes pictures for Zentrova, which starts it; it is not for use on its own.\n", argv[0]);
        return 2;
    }

    qInstallMessageHandler(dropMessage);
    // No application object: decoding needs neither a platform nor fonts (the metafile server
    // makes its own, see runMetafileServer).
    loadImagePlugins();
    ProcessorCount();
    // Little CMS stamps each profile it makes with the time, and the C library reads the time zone
    // file the first time it turns a time into a date.
    ::tzset();
    for (const NamedLoader &named : FormatLoaders())
        named.loader->prepare();

    // From here on nothing more is read from the file system. Where the system does not allow
    // namespaces each child's own lock-down still stands.
    // A child that finds no prepared lock-down refuses to decode.
    // Standard error is written only once each child has made it a sink (DiscardStandardError).
    PrepareLockDown({ForkedJobReplyFd, STDERR_FILENO}, nullptr);

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return 1;
    const pid_t metafileServer = ::fork();
    if (metafileServer < 0)
        return 1;
    if (metafileServer == 0) {
        // Our caller's jobs are not its own to read.
        ::close(ForkServerControlFd);
        ::close(ends[0]);
        runMetafileServer(argv[0], ends[1], unlocked);
    }
    ::close(ends[1]);
    const ForkServerRelay relay{needsFonts, ends[0]};
    // Ended without the libraries' exit handlers: there is nothing to write out, and they take
    // longer than the rest of the ending, which the program waits for.
    _exit(serveJobs(ForkServerControlFd, unlocked, &relay));
}
