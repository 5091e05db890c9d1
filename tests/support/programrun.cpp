#include "support/programrun.h"

#include <QProcess>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

ProgramRun run(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, const std::function<void()> &childSetup)
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        throw std::runtime_error("cannot start " + program.toStdString() + ": " + process.errorString().toStdString());
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error(program.toStdString() + " did not end");
    }
    ProgramRun run;
    run.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
                      const QProcessEnvironment &environment)
{
    return run(program, arguments, workingFolder, environment, {});
}

ProgramRun runProgramWithFileLimit(const QString &program, const QStringList &arguments, const QString &workingFolder,
                                   qint64 maxFileBytes, const QProcessEnvironment &environment)
{
    return run(program, arguments, workingFolder, environment, [maxFileBytes] {
        // Runs in the child between fork and exec; an ignored signal stays ignored across exec.
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {rlim_t(maxFileBytes), rlim_t(maxFileBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

void startInOwnGroup(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void signalAsTimeoutDoes(const QProcess &process, int signalNumber)
{
    const pid_t pid = pid_t(process.processId());
    // Never our own group, which a process that is not running would name.
    if (pid <= 0)
        throw std::runtime_error("the process to signal is not running");
    ::kill(pid, signalNumber);
    // Apart, so that the two arrive as two, which they do often enough: back to back they may
    // also arrive as one.
    ::usleep(100'000);
    ::kill(-pid, signalNumber);
}
