#pragma once
// Runs one of our programs as a separate process and keeps what it said and how it ended.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramRun {
    bool exitedNormally = false;  // false when a signal ended it
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

// Waits for the program to end; fails the running test when it cannot start or hangs.
ProgramRun runProgram(const QString &program, const QStringList &arguments, const QString &workingFolder = QString(),
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The same with every file the program (and anything it starts) writes limited to maxFileBytes:
// writes past that fail with "File too large" (SIGXFSZ is ignored), as on a full disk.
ProgramRun runProgramWithFileLimit(const QString &program, const QStringList &arguments, const QString &workingFolder,
                                   qint64 maxFileBytes,
                                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Has process, once started, lead a process group of its own, as a command started by `timeout`,
// a service manager or a job scheduler does; the test's own group is then out of reach of
// signalAsTimeoutDoes.
void startInOwnGroup(QProcess &process);

// Sends signalNumber as `timeout` and service managers do: to the process, then to its group.
// The second is sent a moment later, so that it arrives as a second delivery.
void signalAsTimeoutDoes(const QProcess &process, int signalNumber);
