/*
 * Reads the window program's arguments into a request: picture files, or an immediate answer for
 * help or version. Words that do not look like options, and everything after "--", become
 * pictures; the list is cut to two, with the rest kept for the status text. An unknown option
 * throws WindowUsageError.
 */
#include "app/windowcommandline.h"

#include "base/translate.h"

#include <QFileInfo>

namespace {

// Carries the translated message as UTF-8 text in the exception.
[[noreturn]] void usageError(const QString &message) { throw WindowUsageError(message.toStdString()); }

} // namespace

WindowRequest parseWindowCommandLine(const QStringList &arguments)
{
    WindowRequest request;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // A lone "-" counts as a file name. For example ["a.png", "--", "-b.png"] gives the
        // pictures "a.png" and "-b.png".
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            request.pictures.append(argument);
            continue;
        }
        // The "--" itself is not kept as a picture.
        if (argument == QLatin1String("--"))
            optionsEnded = true;
        else if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {WindowCommand::Help, {}, {}};
        else if (argument == QLatin1String("--version"))
            return {WindowCommand::Version, {}, {}};
        else
            usageError(Translate(QStringLiteral("unknown option \"%1\"")).arg(argument));
    }
    // With four files, the first two are loaded and the last two go to notLoaded.
    if (request.pictures.size() > 2) {
        request.notLoaded = request.pictures.mid(2);
        request.pictures.resize(2);
    }
    return request;
}

QString windowHelpText()
{
    return Translate(QStringLiteral(
        "Usage: zentrova [OPTION]... [BASE [OVERLAY]]\n"
        "Blends two pictures live with four sliders and exports the result as a picture or a fade-in video.\n"
        "\n"
        "BASE is loaded as Image #1 and OVERLAY as Image #2, as the Load buttons would load them;\n"
        "without them the window starts with its two sample pictures. Files named after these two\n"
        "are not loaded; the status line says so.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Shows this text.\n"
        "  --version      Shows the product and its version.\n"
        "Qt's own options, such as -platform or -style, are understood as well; \"--\" ends the options.\n"
        "\n"
        "Pictures are read by their extension: .gif, .png, .jpg, .jpeg, .bmp, .ico, .emf, .wmf,\n"
        ".tif and .tiff; HEIC/HEIF, AVIF, WebP and JPEG XL pictures by their content. zentrova-cli\n"
        "makes the same blend without a window.\n"
        "\n"
        "Exit status: 0 when the window was closed, 2 when the command line is wrong.\n"));
}

QString notLoadedText(const QStringList &notLoaded)
{
    // With nothing to report, the caller gets an empty text.
    if (notLoaded.isEmpty())
        return {};
    QStringList names;
    // Only the file names are listed, not their folders, to keep the status line short.
    for (const QString &path : notLoaded)
        names.append(QFileInfo(path).fileName());
    return Translate(QStringLiteral("Only two pictures load at a time; not loaded: %1")).arg(names.join(QStringLiteral(", ")));
}
