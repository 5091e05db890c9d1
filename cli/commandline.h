#pragma once
// The command line of zentrova-cli: which command, which pictures, which output file, and the four
// slider values with the ranges and defaults of the main window's sliders.

#include "compositing/previewcomposer.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

enum class CliCommand { Help, Version, Compose, Video };

struct CliRequest {
    CliCommand command = CliCommand::Help;
    QString base;
    QString overlay;
    QString output;
    SliderPositions sliders;
    bool keepOverlayAlpha = false; // --keep-alpha: the overlay's transparency takes part in the blend
};

// A command line that does not say what to do; the message names the offending word or option.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// arguments come without the program's name. Throws UsageError.
CliRequest parseCommandLine(const QStringList &arguments);

// The text of --help.
QString helpText();
