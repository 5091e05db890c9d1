#include "support/programrun.h"

#include <QProcess>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>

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
