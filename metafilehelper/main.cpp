// zentrova-metafile-helper: draws one Windows metafile (argument "wmf") or enhanced metafile
// ("emf") read from standard input, and writes the picture, or the reason there is none, to
// standard output. The program runs it apart from itself, under limits, for every metafile it
// loads; see compositing/metafilereader.h.

#include "metafilehelper/metafilepicture.h"
#include "compositing/metafilereply.h"

#include <QGuiApplication>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

bool writeAll(const char *data, qint64 size)
{
    while (size > 0) {
        const size_t written = std::fwrite(data, 1, size_t(std::min<qint64>(size, 1 << 20)), stdout);
        if (written == 0)
            return false;
        data += written;
        size -= qint64(written);
    }
    return true;
}

QByteArray readAllInput()
{
    QByteArray data;
    char buffer[1 << 16];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.append(buffer, qsizetype(count));
    return data;
}

int fail(const QString &reason)
{
    const QByteArray reply = MetafileFailureReply(reason);
    writeAll(reply.constData(), reply.size());
    std::fflush(stdout);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 || (qstrcmp(argv[1], "wmf") != 0 && qstrcmp(argv[1], "emf") != 0)) {
        std::fprintf(stderr, "usage: %s wmf|emf < metafile > picture\n", argv[0]);
        return 2;
    }
    const bool enhanced = qstrcmp(argv[1], "emf") == 0;

    // Text in a metafile needs the font machinery of a GUI application, but never a display.
    char platformOption[] = "-platform";
    char platformName[] = "offscreen";
    char *qtArguments[] = {argv[0], platformOption, platformName, nullptr};
    int qtArgumentCount = 3;
    QGuiApplication app(qtArgumentCount, qtArguments);

    try {
        const QByteArray data = readAllInput();
        const QImage drawn = enhanced ? LoadEmfPicture(data) : LoadWmfPicture(data);
        const QImage picture = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return fail(QStringLiteral("not enough memory for the picture"));
        const QByteArray header = MetafilePictureHeader(picture.width(), picture.height());
        if (!writeAll(header.constData(), header.size()))
            return 1;
        for (int y = 0; y < picture.height(); ++y) {
            if (!writeAll(reinterpret_cast<const char *>(picture.constScanLine(y)), 4 * qint64(picture.width())))
                return 1;
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("not enough memory to draw the metafile"));
    } catch (const std::runtime_error &error) {
        return fail(QString::fromUtf8(error.what()));
    }
}
