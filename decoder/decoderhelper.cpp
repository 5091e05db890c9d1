#include "decoder/decoderhelper.h"

#include "decoder/decodingjob.h"
#include "decoder/metafilepicture.h"
#include "decoder/processorcount.h"
#include "platform/forkserver.h"
#include "platform/sandbox.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>
#include <cstring>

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
    // Text in a metafile needs the font machinery of a GUI application, but never a display.
    char platformOption[] = "-platform";
    char platformName[] = "offscreen";
    char *qtArguments[] = {argv[0], platformOption, platformName, nullptr};
    int qtArgumentCount = 3;
    QGuiApplication app(qtArgumentCount, qtArguments);
    loadImagePlugins();
    PrepareMetafileDrawing();
    ProcessorCount();

    // From here on nothing more is read from the file system. Where the system does not allow
    // namespaces each child's own lock-down still stands.
    // A child that finds no prepared lock-down refuses to decode.
    PrepareLockDown({ForkedJobReplyFd}, nullptr);
    if (!unlocked)
        EnterEmptyNamespaces();
    return RunForkServer(ForkServerControlFd, [unlocked](int file, int reply, QByteArrayView request) {
        return RunDecodingJob(file, reply, request, !unlocked);
    });
}
