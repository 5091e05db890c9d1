#pragma once
// Runs one of our programs as a separate process and keeps what it said and how it ended.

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
