#include "decoder/decoderhelper.h"

#include "compositing/decoderprotocol.h"
#include "decoder/decodingjob.h"
#include "decoder/loaderlist.h"
#include "decoder/loadermodule.h"
#include "decoder/processorcount.h"
#include "platform/forkserver.h"
#include "platform/sandbox.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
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

int serveJobs(int controlFd, bool unlocked, const ForkServerRelay *relay)
{
    if (!unlocked)
        EnterEmptyNamespaces();
    return RunForkServer(
        controlFd, [unlocked](int file, int reply, QByteArrayView request) { return RunDecodingJob(file, reply, request, !unlocked); },
        relay);
}

// The folder the helper was started from, where its modules are.
QByteArray ownFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) >= sizeof path)
        return {};
    const QByteArray program(path, qsizetype(length));
    return program.left(program.lastIndexOf('/'));
}

// A server for the formats of one module (loadermodule.h), forked before the file system is given
// up and idle until its first job comes: only then does it load its module and, for metafiles,
// whose text needs them, Qt's font machinery and fontconfig's configuration (which cost more to
// load than all the rest, and make every child forked after them dearer), and give up the file
// system in turn. A program that never opens such a picture never pays for them. A module that
// cannot be loaded leaves its formats refused by the children, which name them.
[[noreturn]] void runModuleServer(char *program, int controlFd, bool unlocked, const QByteArray &folder, LoaderModule module)
{
    pollfd first{controlFd, POLLIN, 0};
    while (::poll(&first, 1, -1) < 0 && errno == EINTR) {
    }
    // Ended unused: the server has gone.
    if ((first.revents & POLLHUP) || !(first.revents & POLLIN))
        _exit(0);
    std::optional<QGuiApplication> app;
    if (module == LoaderModule::Metafiles) {
        // Text in a metafile needs the font machinery of a GUI application, but never a display.
        static char platformOption[] = "-platform";
        static char platformName[] = "offscreen";
        static char *qtArguments[] = {program, platformOption, platformName, nullptr};
        static int qtArgumentCount = 3;
        app.emplace(qtArgumentCount, qtArguments);
    }
    LoadLoaderModule(module, folder);
    _exit(serveJobs(controlFd, unlocked, nullptr));
}

// Starts that server; our end of its control socket, or -1.
int startModuleServer(char *program, bool unlocked, const QByteArray &folder, LoaderModule module)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    const pid_t server = ::fork();
    if (server < 0)
        return -1;
    if (server == 0) {
        // Our caller's jobs and the other servers' are not its own to read.
        ::close_range(3, unsigned(ends[1]) - 1, 0);
        ::close_range(unsigned(ends[1]) + 1, ~0U, 0);
        runModuleServer(program, ends[1], unlocked, folder, module);
    }
    ::close(ends[1]);
    return ends[0];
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
    // makes its own, see runModuleServer).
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

    const QByteArray folder = ownFolder();
    const int newerFormats = startModuleServer(argv[0], unlocked, folder, LoaderModule::NewerFormats);
    const int metafiles = startModuleServer(argv[0], unlocked, folder, LoaderModule::Metafiles);
    if (newerFormats < 0 || metafiles < 0)
        return 1;
    // Jobs for a module's loader go to its server. Any other job is decoded here, where a file of
    // such a format named otherwise is known by its first bytes, and its caller asks again.
    const ForkServerRelay relay = [newerFormats, metafiles](QByteArrayView requestBytes) {
        decoderprotocol::Request request;
        if (!decoderprotocol::decodeRequest(requestBytes, request))
            return -1;
        switch (ModuleOfLoader(request.loader)) {
        case LoaderModule::NewerFormats:
            return newerFormats;
        case LoaderModule::Metafiles:
            return metafiles;
        case LoaderModule::Builtin:
            break;
        }
        return -1;
    };
    // Ended without the libraries' exit handlers: there is nothing to write out, and they take
    // longer than the rest of the ending, which the program waits for.
    _exit(serveJobs(ForkServerControlFd, unlocked, &relay));
}
