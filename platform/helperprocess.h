#pragma once
// Runs one of our own helper programs apart from us, for work on untrusted input that must not be
// able to take the calling process down with it: the helper gets the input on its standard input,
// answers on its standard output, and runs under limits of memory and time with nothing of ours
// inherited (no open files, no environment, default signal handling, its own core dumps off).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

struct HelperLimits {
    qint64 memoryBytes = 0;       // the helper's address space; 0 leaves it unlimited
    int cpuSeconds = 0;           // processor time; 0 leaves it unlimited
    int wallMilliseconds = 0;     // time until the helper is stopped, however it spends it
    qint64 maxOutputBytes = 0;    // a helper that says more is stopped
};

struct HelperResult {
    enum class Ending { Exited, Signalled, TimedOut, OutputTooLarge, NotStarted };
    Ending ending = Ending::NotStarted;
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it (a crash, or a processor-time limit)
    QByteArray output;  // everything it wrote while it ran (cut short when too large)
};

// Blocks until the helper has ended or has been stopped.
HelperResult RunHelperProcess(const QString &program, const QStringList &arguments, QByteArrayView input,
                              const HelperLimits &limits);

// Where an installed helper of this name lives: beside the running program, or in the program's
// libexec folder. Empty when it is in neither.
QString FindHelperProgram(const QString &name);
