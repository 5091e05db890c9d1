#pragma once
// Runs a console command line hidden, in a given folder, and copies everything it writes to
// standard output and standard error into a log, framed by start and end lines.

#include "video/consolelog.h"

#include <QString>

// Blocks until the command has ended and its output is read to the end. Returns the command's
// exit status; -1 when it could not be started or did not end normally. The log is never cleared:
// each run's lines follow the ones before. An error raised by the log still closes the child's
// pipe and writes the closing lines before it passes on.
int RunConsoleCommand(const QString &commandLine, const QString &folder, ConsoleLog &log);
