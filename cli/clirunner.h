#pragma once
// One run of zentrova-cli: parses the command line, runs the command, and turns what happened into
// messages on standard output or standard error and an exit status.

#include <QStringList>

enum CliExitStatus {
    CliDone = 0,
    CliFailed = 1,
    CliUsageError = 2,
    // Not a real status: the run was interrupted and cleaned up, and the caller ends the process
    // the way the interruption asked.
    CliInterrupted = -1,
};

// arguments come without the program's name. Needs an application object.
int RunCli(const QStringList &arguments);
