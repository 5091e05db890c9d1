/*
 * Builds the --help text from the command and option tables. It writes usage lines for each
 * command and for the options that stand alone, then fixed command descriptions and each option
 * group with its options. Closing paragraphs cover syntax, picture formats, progress and exit
 * statuses. Every block passes through wrapped, which fills words up to lineWidth and indents
 * continuation lines to a column, so that descriptions line up beside their names.
 */
#include "cli/helptext.h"

#include "base/translate.h"
#include "cli/clioptions.h"
#include "compositing/pictureloader.h"

#include <QStringList>

namespace {

// Option descriptions start at column 22 and command descriptions at column 11; a line passes
// column 79 only when a single word is too long to fit.
constexpr qsizetype lineWidth = 79;
constexpr qsizetype optionColumn = 22;
constexpr qsizetype commandColumn = 11;

// text broken into lines of at most lineWidth, each but the first indented to indent; the first
// goes on after `first`, or on a line of its own when first reaches the indent.
QString wrapped(const QString &first, qsizetype indent, const QString &text)
{
    QString result = first;
    qsizetype column = first.size();
    // The lead text needs two spaces of room before the indent. With indent 22, a 21-character
    // synopsis goes on a line of its own, while a 20-character one keeps its description beside it
    // after two spaces.
    if (!first.isEmpty() && column + 2 > indent) {
        result += QLatin1Char('\n');
        column = 0;
    }
    bool lineStarted = false;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A break happens only once the line holds a word, so a word wider than the whole line is
        // still placed and overruns it.
        if (lineStarted && column + 1 + word.size() > lineWidth) {
            result += QLatin1Char('\n');
            column = 0;
            lineStarted = false;
        }
        if (!lineStarted) {
            // Pads from the current column to the indent; on the first line after `first`, this is
            // the gap between name and description.
            result += QString(indent - column, QLatin1Char(' '));
            column = indent;
        } else {
            result += QLatin1Char(' ');
            ++column;
        }
        result += word;
        column += word.size();
        lineStarted = true;
    }
    return result + QLatin1Char('\n');
}

// Indent 0 with no lead text gives a plain paragraph wrapped at lineWidth.
QString paragraph(const QString &text) { return wrapped(QString(), 0, text); }

QString optionLines(const CliOption &option)
{
    return wrapped(QStringLiteral("  ") + option.synopsis(), optionColumn, Translate(QString::fromUtf8(option.help)));
}

QString commandLines(const char *name, const QString &text)
{
    return wrapped(QStringLiteral("  ") + QLatin1String(name), commandColumn, text);
}

QString pictureExtensions()
{
    QStringList extensions;
    for (const PictureFileType &type : pictureFileTypes())
        extensions.append(QLatin1Char('.') + type.extension);
    // Joined as "a, b and c" with the translated " and " before the last; needs at least one
    // picture type.
    const QString last = extensions.takeLast();
    return extensions.join(QStringLiteral(", ")) + Translate(QStringLiteral(" and ")) + last;
}

} // namespace

QString helpText()
{
    QString text;
    // Only the first usage line is prefixed "Usage: "; text is empty only before it.
    for (const CliCommandSyntax &command : cliCommands())
        text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("  or:  ")) + QStringLiteral("zentrova-cli ")
                + QLatin1String(command.name) + QLatin1Char(' ') + QLatin1String(command.synopsis) + QLatin1Char('\n');
    QStringList alone;
    for (const CliOption *option : cliOptionsWithoutCommand())
        alone.append(QLatin1String(option->longName));
    // One more usage line lists the options usable without a command, as alternatives separated by
    // " | ".
    text += QStringLiteral("  or:  zentrova-cli ") + alone.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    text += paragraph(Translate(QStringLiteral(
        "Lays the picture OVERLAY over the picture BASE, as Zentrova's four sliders do, without a window.")));

    text += QLatin1Char('\n') + Translate(QStringLiteral("Commands:")) + QLatin1Char('\n');
    text += commandLines("compose", Translate(QStringLiteral(
        "Writes the blended picture to OUT, at the base picture's size. The format follows OUT's extension: .png, "
        ".jpg or .jpeg (quality 90), .bmp, .tif or .tiff.")));
    text += commandLines("video", Translate(QStringLiteral(
        "Writes a fade-in video to OUT: the overlay fades in from transparency 250 down to T, one step every "
        "twentieth of a second. The encoder, ffmpeg (the one beside this program, otherwise the one on the search "
        "path), writes 25 frames a second, so every fourth step is shown twice: the 126 steps down to 125 make 158 "
        "frames, 6.3 seconds. OUT ending in .webm gets VP8 with Vorbis, any other name MPEG-4 in the container its "
        "extension names. OUT ending in .gif, .webp or .apng gets an animated picture of the steps themselves, 20 "
        "a second (GIF with a palette made for each frame, lossy WebP, lossless APNG), that loops.")));
    text += commandLines("batch", Translate(QStringLiteral(
        "Makes one picture or video per row of MANIFEST, a CSV file whose header names its columns: base, overlay "
        "and output, and optionally transparency, zoom, x, y and kind (picture or video; picture when absent). Each "
        "row is what compose or video makes with its values; an empty or absent slider column takes the option "
        "given to batch, or its default. Relative file names in it are taken from the manifest's folder; the "
        "manifest's and the report's own names from the current folder.")));

    // Options are printed group by group, each under its translated heading, in table order.
    for (const CliOptionGroup *group : cliOptionGroups()) {
        text += QLatin1Char('\n') + Translate(QString::fromUtf8(group->heading)) + QLatin1Char('\n');
        for (const CliOption &option : group->options)
            text += optionLines(option);
    }
    text += QLatin1Char('\n') + paragraph(Translate(QStringLiteral(
        "Options may also be written --name=value, and -j N also -jN; \"--\" ends the options.")));

    text += QLatin1Char('\n') + paragraph(Translate(QStringLiteral(
        "Pictures are read by their extension: %1. Transparent parts are drawn over white (the overlay's only "
        "without --keep-alpha); photos are turned upright by their orientation tag. A GIF, BMP or JPEG file cut "
        "short is read as far as it goes, with a warning that says how much of it is there.")).arg(pictureExtensions()));
    text += QLatin1Char('\n') + paragraph(Translate(QStringLiteral(
        "Progress is shown when standard error is a terminal; otherwise a video is silent unless something fails, "
        "and a batch ends with its summary. Ctrl-C, a hang-up or a termination request stops the run and removes "
        "its working files and the unfinished video; a batch still writes its summary and the report of the rows "
        "that ran. A second request ends it at once.")));
    text += QLatin1Char('\n') + paragraph(Translate(QStringLiteral(
        "Exit status: 0 done, 1 failed (the message says what failed and names the file), 2 the command line is "
        "wrong. A batch: 0 every row done or skipped, 1 a row failed, 2 the command line or the manifest is wrong "
        "(the message names the line and column), and nothing is made then.")));
    return text;
}
