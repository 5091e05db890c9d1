#include "cli/commandline.h"

#include "base/translate.h"
#include "cli/batchcommandline.h"
#include "compositing/graphicsaver.h"

#include <QRegularExpression>

namespace {

// The main window's sliders: Transparency, Zoom, X and Y.
constexpr SliderOption sliderOptions[] = {
    {"--transparency", 0, 250, &SliderPositions::transparency},
    {"--zoom", 1, 1000, &SliderPositions::zoom},
    {"--x", 0, 99, &SliderPositions::x},
    {"--y", 0, 99, &SliderPositions::y},
};

// The video's own options with a number, checked as the sliders are (the field is unused).
constexpr SliderOption shapeOptions[] = {
    {"--width", 1, 16384, &SliderPositions::zoom},
    {"--quality", 0, 100, &SliderPositions::zoom},
};

const SliderOption *findShapeOption(const QString &name)
{
    for (const SliderOption &option : shapeOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

[[noreturn]] void usageError(const QString &message) { throw UsageError(message.toStdString()); }

} // namespace

std::optional<int> sliderPosition(const SliderOption &option, const QString &text)
{
    // Digits only: "1.5", "1e2", " 7" and "0x10" are not slider positions. Overlong numbers fail
    // the conversion and are reported like any other value out of range.
    // Anchored as a whole: a plain "$" would also let a value with a trailing line break through.
    static const QRegularExpression wholeNumber(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    bool converted = false;
    const int value = wholeNumber.match(text).hasMatch() ? text.toInt(&converted) : 0;
    if (!converted || value < option.minimum || value > option.maximum)
        return std::nullopt;
    return value;
}

const SliderOption *findSliderOption(const QString &name)
{
    for (const SliderOption &option : sliderOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

int sliderValue(const SliderOption &option, const QString &text)
{
    const std::optional<int> value = sliderPosition(option, text);
    if (!value)
        usageError(Translate(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\""))
                       .arg(QLatin1String(option.name))
                       .arg(option.minimum)
                       .arg(option.maximum)
                       .arg(text));
    return *value;
}

OptionWithValue takeOptionWithValue(const QStringList &arguments, qsizetype &i,
                                    const std::function<bool(const QString &)> &isKnown, const QString &attached)
{
    const QString &argument = arguments.at(i);
    OptionWithValue option{argument, {}};
    bool hasValue = false;
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (argument.startsWith(QLatin1String("--")) && equals > 0) {
        option.name = argument.left(equals);
        option.value = argument.mid(equals + 1);
        hasValue = true;
    } else if (!attached.isEmpty() && argument.startsWith(attached) && argument.size() > attached.size()) {
        option.name = attached;
        option.value = argument.mid(attached.size());
        hasValue = true;
    }
    if (!isKnown(option.name))
        usageError(Translate(QStringLiteral("unknown option \"%1\"")).arg(option.name));
    if (!hasValue) {
        if (i + 1 >= arguments.size())
            usageError(Translate(QStringLiteral("%1 needs a value")).arg(option.name));
        option.value = arguments.at(++i);
    }
    return option;
}

CliRequest parseCommandLine(const QStringList &arguments)
{
    CliRequest request;
    if (arguments.isEmpty())
        usageError(Translate(QStringLiteral("no command given")));

    // Asking for help wins wherever it stands, as long as it is an option and not a file name.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return request;
    }

    const QString command = arguments.constFirst();
    if (command == QLatin1String("--version")) {
        if (arguments.size() > 1)
            usageError(Translate(QStringLiteral("--version takes nothing else, not \"%1\"")).arg(arguments.at(1)));
        request.command = CliCommand::Version;
        return request;
    }
    if (command == QLatin1String("compose"))
        request.command = CliCommand::Compose;
    else if (command == QLatin1String("video"))
        request.command = CliCommand::Video;
    else
        usageError(Translate(QStringLiteral("unknown command \"%1\": use compose, video or batch")).arg(command));

    QStringList pictures;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            pictures.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }

        if (argument == QLatin1String("--keep-alpha")) {
            request.keepOverlayAlpha = true;
            continue;
        }
        if (argument.startsWith(QLatin1String("--keep-alpha=")))
            usageError(Translate(QStringLiteral("--keep-alpha takes no value")));
        if (argument == QLatin1String("--play-once")) {
            request.shape.playOnce = true;
            continue;
        }
        if (argument.startsWith(QLatin1String("--play-once=")))
            usageError(Translate(QStringLiteral("--play-once takes no value")));

        const auto isOutputName = [](const QString &name) {
            return name == QLatin1String("-o") || name == QLatin1String("--output");
        };
        const auto [name, value] = takeOptionWithValue(arguments, i, [&](const QString &candidate) {
            return isOutputName(candidate) || findSliderOption(candidate) || findShapeOption(candidate);
        });
        if (const SliderOption *shape = findShapeOption(name)) {
            const int number = sliderValue(*shape, value);
            (name == QLatin1String("--width") ? request.shape.width : request.shape.quality) = number;
        } else if (isOutputName(name)) {
            if (value.isEmpty())
                usageError(Translate(QStringLiteral("%1 needs a file name")).arg(name));
            request.output = value;
        } else {
            const SliderOption *slider = findSliderOption(name);
            request.sliders.*(slider->field) = sliderValue(*slider, value);
        }
    }

    if (pictures.size() != 2)
        usageError(Translate(QStringLiteral("two pictures are needed, BASE and OVERLAY; %1 given")).arg(pictures.size()));
    request.base = pictures.at(0);
    request.overlay = pictures.at(1);
    if (request.output.isEmpty())
        usageError(Translate(QStringLiteral("the output file is missing: give it with -o OUT")));
    if (request.command == CliCommand::Compose && (request.shape.width > 0 || request.shape.playOnce || request.shape.quality != 90))
        usageError(Translate(QStringLiteral("--width, --play-once and --quality are for the video command")));
    // Caught here, before any picture is read: the picture writer knows only these formats.
    if (request.command == CliCommand::Compose && exportFormatForFileName(request.output).isEmpty())
        usageError(Translate(QStringLiteral("-o: \"%1\" must end in .png, .jpg, .jpeg, .bmp, .tif or .tiff"))
                       .arg(request.output));
    return request;
}

QString helpText()
{
    return Translate(QStringLiteral(
        "Usage:\n"
        "  zentrova-cli compose BASE OVERLAY -o OUT [--transparency T] [--zoom Z] [--x X] [--y Y]\n"
        "                       [--keep-alpha]\n"
        "  zentrova-cli video   BASE OVERLAY -o OUT [--transparency T] [--zoom Z] [--x X] [--y Y]\n"
        "                       [--keep-alpha] [--width W] [--play-once] [--quality Q]\n"
        "  zentrova-cli batch   MANIFEST [-j N] [--skip-existing] [--report FILE] [--shard K/N] ...\n"
        "  zentrova-cli --help | --version\n"
        "\n"
        "Lays the picture OVERLAY over the picture BASE, as Zentrova's four sliders do, without a window.\n"
        "\n"
        "Commands:\n"
        "  compose  Writes the blended picture to OUT, at the base picture's size. The format follows\n"
        "           OUT's extension: .png, .jpg or .jpeg (quality 90), .bmp, .tif or .tiff.\n"
        "  video    Writes a fade-in video to OUT: the overlay fades in from transparency 250 down to T,\n"
        "           one frame per step, 20 frames a second, encoded by ffmpeg (the one beside this\n"
        "           program, otherwise the one on the search path). OUT ending in .webm gets VP8 with\n"
        "           Vorbis, any other name MPEG-4 in the container its extension names. OUT ending in\n"
        "           .gif, .webp or .apng gets an animated picture of the same frames at the same rate\n"
        "           (GIF with a palette made for each frame, lossy WebP, lossless APNG) that loops.\n"
        "\n"
        "Options:\n"
        "  -o, --output OUT    The file to write; an existing file is replaced once the new one is\n"
        "                      complete. Required.\n"
        "  --transparency T    Weight of the base picture in 256ths, 0 to 250: 0 shows the overlay\n"
        "                      alone where it lies. Default 125.\n"
        "  --zoom Z            Size of the overlay in percent of its own size, 1 to 1000. Default 100.\n"
        "  --x X               Left edge of the overlay in percent of the base picture's width,\n"
        "                      0 to 99. Default 0.\n"
        "  --y Y               Top edge of the overlay in percent of the base picture's height,\n"
        "                      0 to 99. Default 0.\n"
        "  --keep-alpha        Keeps the overlay's own transparency: a pixel of alpha A takes A/255 of\n"
        "                      the share the transparency gives the overlay, so a logo's clear\n"
        "                      background leaves the base as it is. Without it the overlay is drawn\n"
        "                      over white first, like the base.\n"
        "  --width W           video: scales every frame to W pixels wide, keeping the aspect ratio\n"
        "                      (Lanczos; videos take an even width and height). Default: the base\n"
        "                      picture's width.\n"
        "  --play-once         video: an animation plays once and stays on its last frame.\n"
        "  --quality Q         video: WebP quality, 0 to 100; 100 is lossless. Default 90.\n"
        "  -h, --help          Shows this text.\n"
        "  --version           Shows the product and its version.\n"
        "Options may also be written --name=value; \"--\" ends the options.\n"
        "\n"
        "Pictures are read by their extension: .gif, .png, .jpg, .jpeg, .bmp, .ico, .emf, .wmf,\n"
        ".tif and .tiff. Transparent parts are drawn over white (the overlay's only without --keep-alpha);\n"
        "photos are turned upright by their orientation tag.\n"
        "\n"
        "The video shows its progress when standard error is a terminal and is otherwise silent\n"
        "unless something fails. Ctrl-C stops it and removes its frames and the unfinished video.\n"
        "\n"
        "Exit status: 0 done, 1 failed (the message says what failed and names the file),\n"
        "2 the command line is wrong.\n")) + QLatin1Char('\n') + batchHelpText();
}
