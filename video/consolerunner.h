#pragma once
// Runs a console command line hidden, in a given folder, and copies everything it writes to
// standard output and standard error into a log, framed by start and end lines.

#include "video/consolelog.h"

#include <QByteArrayList>
#include <QString>

#include <functional>

// For a caller that stays responsive while the command runs (the window's event loop).
struct ConsoleRunWatch {
    std::function<void()> idle;           // called about ten times a second while the command runs
    std::function<bool()> stopRequested;  // once true, the command and all it started are ended
};

// Blocks until the command has ended and its output is read to the end. Returns the command's
// exit status; -1 when it could not be started or did not end normally. The log is never cleared:
// each run's lines follow the ones before. An error raised by the log still closes the child's
// pipe and writes the closing lines before it passes on. With a watch, the call still returns only
// when the command has ended, but calls the watch's idle hook while it waits. The command has our
// environment, with the entries of extraEnvironment ("NAME=value") in place of ours.
int RunConsoleCommand(const QString &commandLine, const QString &folder, ConsoleLog &log,
                      const ConsoleRunWatch &watch = {}, const QByteArrayList &extraEnvironment = {});
