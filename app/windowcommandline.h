#pragma once
// The window program's command line: zentrova [BASE [OVERLAY]], plus --help and --version, which
// answer on the terminal without opening a window.

#include <QString>
#include <QStringList>

#include <stdexcept>

enum class WindowCommand { Run, Help, Version };

struct WindowRequest {
    WindowCommand command = WindowCommand::Run;
    QStringList pictures; // at most two: Image #1, then Image #2
};

// A command line the window program cannot follow; the message names the offending word.
class WindowUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// arguments come without the program's name (and without the options Qt has taken for itself).
// Throws WindowUsageError.
WindowRequest parseWindowCommandLine(const QStringList &arguments);

// The text of --help.
QString windowHelpText();
