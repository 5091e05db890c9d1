#pragma once
// The command line of zentrova-cli: which command, which pictures, which output file, and the four
// slider values with the ranges and defaults of the main window's sliders.

#include "compositing/previewcomposer.h"
#include "video/fadeoutputoptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

enum class CliCommand { Help, Version, Compose, Video };

struct CliRequest {
    CliCommand command = CliCommand::Help;
    QString base;
    QString overlay;
    QString output;
    SliderPositions sliders;
    bool keepOverlayAlpha = false; // --keep-alpha: the overlay's transparency takes part in the blend
    FadeOutputOptions shape;       // video only: --width, --play-once, --quality
};

// A command line that does not say what to do; the message names the offending word or option.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One of the slider options ("--transparency" and so on) with its slider's range.
struct SliderOption {
    const char *name;
    int minimum;
    int maximum;
    int SliderPositions::*field;
};

// The slider option of that name, or null.
const SliderOption *findSliderOption(const QString &name);
// text as a position of option's slider: a whole number within its range, or nothing.
std::optional<int> sliderPosition(const SliderOption &option, const QString &text);
// The same, throwing UsageError with a message naming the option.
int sliderValue(const SliderOption &option, const QString &text);

// The option at arguments[i] and its value: "--name=value" in one word, or "--name value" with the
// value in the next word (i then moves past it). A short option named in `attached` may carry its
// value directly ("-j4"). Throws UsageError for a name isKnown refuses or a missing value.
struct OptionWithValue {
    QString name;
    QString value;
};
OptionWithValue takeOptionWithValue(const QStringList &arguments, qsizetype &i,
                                    const std::function<bool(const QString &)> &isKnown, const QString &attached = {});

// The long name of the option without a value that argument is for syntax's command ("--keep-alpha"),
// or an empty text when it is no such option. Throws UsageError for one written with a value.
struct CliCommandSyntax;
QString takeSwitch(const CliCommandSyntax &syntax, const QString &argument);

// arguments come without the program's name. Throws UsageError.
CliRequest parseCommandLine(const QStringList &arguments);
