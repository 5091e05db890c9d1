#pragma once
// The window program's command line: zentrova [BASE [OVERLAY]], plus --help and --version, which
// answer on the terminal without opening a window. A desktop hands over every file dropped on the
// program's icon: past the first two they are kept aside, for the window to say they were not loaded.

#include <QString>
#include <QStringList>

#include <stdexcept>

enum class WindowCommand { Run, Help, Version };

struct WindowRequest {
    WindowCommand command = WindowCommand::Run;
    QStringList pictures;  // at most two: Image #1, then Image #2
    QStringList notLoaded; // the files named after those two
};

// A command line the window program cannot follow; the message names the offending word.
class WindowUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// arguments come without the program's name and without Qt's own options (withoutQtOptions).
// Throws WindowUsageError.
WindowRequest parseWindowCommandLine(const QStringList &arguments);

// The text of --help.
QString windowHelpText();

// What the status panel says when files past the first two were named (empty when none were).
QString notLoadedText(const QStringList &notLoaded);
