/*
 * Turns the argument list into a CliRequest. A help option anywhere before "--" wins, and
 * --version must stand alone. Otherwise the first word picks compose or video, and each later word
 * is an option or one of the two picture names. Options are looked up in the command's
 * CliCommandSyntax: takeSwitch takes those without a value, takeOptionWithValue the rest. Numeric
 * values are range-checked through the SliderOption tables. Bad input ends in UsageError, while a
 * known option with no branch here raises std::logic_error.
 */
#include "cli/commandline.h"

#include "base/translate.h"
#include "cli/clioptions.h"
#include "cli/messagevalue.h"
#include "compositing/graphicsaver.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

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

// Shape options use SliderOption only for a name and a range; parseCommandLine picks the
// FadeOutputOptions field itself by comparing long names.
const SliderOption *findShapeOption(const QString &name)
{
    for (const SliderOption &option : shapeOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

[[noreturn]] void usageError(const QString &message) { throw UsageError(message.toStdString()); }

// "compose, video or batch"
QString commandNames()
{
    QStringList names;
    for (const CliCommandSyntax &command : cliCommands())
        names.append(QLatin1String(command.name));
    // takeLast needs at least one command in the table; with three names this joins "compose,
    // video" to the last by the translated " or ".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + Translate(QStringLiteral(" or ")) + last;
}

} // namespace

std::optional<int> sliderPosition(const SliderOption &option, const QString &text)
{
    // Digits only: "1.5", "1e2", " 7" and "0x10" are not slider positions. Overlong numbers fail
    // the conversion and are reported like any other value out of range.
    // Anchored as a whole: a plain "$" would also let a value with a trailing line break through.
    static const QRegularExpression wholeNumber(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    bool converted = false;
    // A failed match leaves converted false, so text that is not digits is refused by the same
    // test as an overflow; for --transparency, "+7" gives 7, while "-1" converts but is below 0
    // and gives nothing.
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
                       .arg(valueForMessage(text)));
    return *value;
}

QString takeSwitch(const CliCommandSyntax &syntax, const QString &argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // indexOf gives -1 when there is no '=', so equals > 0 means one was found; "--keep-alpha=1"
    // yields the name "--keep-alpha", which differs from the argument and draws the "takes no
    // value" error.
    const QString name = argument.startsWith(QLatin1String("--")) && equals > 0 ? argument.left(equals) : argument;
    const CliOption *option = syntax.find(name);
    // Unknown names and options that need a value give an empty text, leaving them to
    // takeOptionWithValue.
    if (!option || option->takesValue())
        return {};
    if (name != argument)
        usageError(Translate(QStringLiteral("%1 takes no value")).arg(name));
    return QLatin1String(option->longName);
}

OptionWithValue takeOptionWithValue(const QStringList &arguments, qsizetype &i,
                                    const std::function<bool(const QString &)> &isKnown, const QString &attached)
{
    const QString &argument = arguments.at(i);
    OptionWithValue option{argument, {}};
    bool hasValue = false;
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // The "=" form is tried first, then a short option with its value glued on: with attached
    // "-j", "-j4" gives name "-j" and value "4", while a bare "-j" falls through and takes the
    // next word.
    if (argument.startsWith(QLatin1String("--")) && equals > 0) {
        option.name = argument.left(equals);
        option.value = argument.mid(equals + 1);
        hasValue = true;
    } else if (!attached.isEmpty() && argument.startsWith(attached) && argument.size() > attached.size()) {
        option.name = attached;
        option.value = argument.mid(attached.size());
        hasValue = true;
    }
    // The name is checked before any value is sought, so an unknown option is reported as unknown
    // rather than as lacking a value.
    if (!isKnown(option.name))
        usageError(Translate(QStringLiteral("unknown option \"%1\"")).arg(valueForMessage(option.name)));
    if (!hasValue) {
        if (i + 1 >= arguments.size())
            usageError(Translate(QStringLiteral("%1 needs a value")).arg(option.name));
        // Advancing i makes the caller's loop skip the consumed word; "--output --x" therefore
        // takes "--x" as the file name.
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
        // Stopping at "--" keeps a picture that is named "--help" and placed after it from being
        // read as a request for help.
        if (argument == QLatin1String("--"))
            break;
        // The default request's command is Help, so returning it skips every other check.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return request;
    }

    const QString command = arguments.constFirst();
    if (command == QLatin1String("--version")) {
        if (arguments.size() > 1)
            usageError(Translate(QStringLiteral("--version takes nothing else, not \"%1\"")).arg(valueForMessage(arguments.at(1))));
        request.command = CliCommand::Version;
        return request;
    }
    if (command == QLatin1String("compose"))
        request.command = CliCommand::Compose;
    else if (command == QLatin1String("video"))
        request.command = CliCommand::Video;
    else
        usageError(Translate(QStringLiteral("unknown command \"%1\": use %2")).arg(valueForMessage(command), commandNames()));

    const CliCommandSyntax &syntax = *findCliCommand(command);
    QStringList pictures;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" counts as a picture name, as does any word after "--" or any word not
        // starting with a dash.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            pictures.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const QString optionName = argument.section(QLatin1Char('='), 0, 0);
        // An option that the current command lacks but video has gets this hint instead of
        // "unknown option", e.g. --width given to compose.
        if (!syntax.find(optionName) && findCliCommand(QStringLiteral("video"))->find(optionName))
            usageError(Translate(QStringLiteral("%1 is for the video command")).arg(optionName));
        const QString switchName = takeSwitch(syntax, argument);
        if (switchName == QLatin1String("--keep-alpha")) {
            request.keepOverlayAlpha = true;
            continue;
        }
        if (switchName == QLatin1String("--play-once")) {
            request.shape.playOnce = true;
            continue;
        }
        if (!switchName.isEmpty())
            throw std::logic_error("no handling for " + switchName.toStdString());

        const auto [name, value] = takeOptionWithValue(arguments, i, [&](const QString &candidate) {
            const CliOption *option = syntax.find(candidate);
            return option && option->takesValue();
        });
        const QString longName = QLatin1String(syntax.find(name)->longName);
        if (longName == QLatin1String("--output")) {
            if (value.isEmpty())
                usageError(Translate(QStringLiteral("%1 needs a file name")).arg(name));
            request.output = value;
        } else if (const SliderOption *slider = findSliderOption(longName)) {
            // The member pointer in the table picks which of the four slider fields receives the
            // checked value.
            request.sliders.*(slider->field) = sliderValue(*slider, value);
        } else if (const SliderOption *shape = findShapeOption(longName)) {
            (longName == QLatin1String("--width") ? request.shape.width : request.shape.quality) = sliderValue(*shape, value);
        } else {
            throw std::logic_error("no handling for " + longName.toStdString());
        }
    }

    // Counted after all options, so options and pictures may be mixed: "compose a.png -o out.png
    // b.png" gives base a.png and overlay b.png.
    if (pictures.size() != 2)
        usageError(Translate(QStringLiteral("two pictures are needed, BASE and OVERLAY; %1 given")).arg(pictures.size()));
    request.base = pictures.at(0);
    request.overlay = pictures.at(1);
    if (request.output.isEmpty())
        usageError(Translate(QStringLiteral("the output file is missing: give it with -o OUT")));
    for (const QString &name : {request.base, request.overlay, request.output}) {
        // Length is measured in the local file-name encoding, where one character may take several
        // bytes; a name of exactly maximumPathBytes bytes is already refused, so the message
        // quotes one less.
        if (QFile::encodeName(name).size() >= maximumPathBytes)
            usageError(Translate(QStringLiteral("the file name \"%1\" is longer than any the system takes (%2 bytes)"))
                           .arg(valueForMessage(name))
                           .arg(maximumPathBytes - 1));
    }
    // Caught here, before any picture is read: the picture writer knows only these formats.
    if (request.command == CliCommand::Compose && exportFormatForFileName(request.output).isEmpty())
        usageError(Translate(QStringLiteral("-o: \"%1\" must end in .png, .jpg, .jpeg, .bmp, .tif or .tiff"))
                       .arg(valueForMessage(request.output)));
    return request;
}
