#include "platform/consoleprocess.h"

#include <algorithm>

#include "platform/interruption.h"
#include "platform/processgroup_posix.h"

#include <QByteArrayList>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The environment we pass on, with PATH starting at the child's own folder, and the extra entries
// in place of ours of the same names. That folder is named "." rather than by its path: the child
// starts in it, and a colon in the path would split it in two, letting some other program of the
// same name run instead.
QByteArrayList childEnvironment(const QByteArrayList &extra)
{
    QByteArrayList entries = extra;
    QByteArray path = "PATH=.";
    bool hadPath = false;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        const qsizetype nameEnd = text.indexOf('=') + 1;
        const bool replaced = nameEnd > 0 && std::any_of(extra.begin(), extra.end(), [&](const QByteArray &added) {
            return added.startsWith(text.left(nameEnd));
        });
        if (replaced)
            continue;
        if (text.startsWith("PATH=")) {
            path += ':' + text.mid(5);
            hadPath = true;
        } else {
            entries.append(text);
        }
    }
    if (!hadPath)
        path += ":/usr/local/bin:/usr/bin:/bin";
    entries.append(path);
    return entries;
}

class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

ConsoleProcess::~ConsoleProcess()
{
    closeInput();
    if (readFd >= 0)
        ::close(readFd);
    // Only reached with the child running when the caller gave up on it (an error passed): it
    // is ended rather than waited for, which could take for ever.
    if (childId > 0) {
        stop();
        wait();
    }
}

bool ConsoleProcess::start(const QString &commandLine, const QString &folder, ChildInput input, const QByteArrayList &extraEnvironment)
{
    if (childId > 0 || readFd >= 0)
        return false;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    int inputFds[2] = {-1, -1};
    if (input == ChildInput::Pipe && ::pipe2(inputFds, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }

    const QByteArray command = commandLine.toLocal8Bit();
    const QByteArray directory = folder.toLocal8Bit();
    const QByteArrayList environment = childEnvironment(extraEnvironment);
    std::vector<char *> envp;
    for (const QByteArray &entry : environment)
        envp.push_back(const_cast<char *>(entry.constData()));
    envp.push_back(nullptr);

    SpawnSetup setup;
    // Standard output and error both go to the write end; dup2 clears close-on-exec on the copies.
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&setup.actions, directory.constData());

    // A child should not inherit an ignored SIGPIPE or a blocked signal from the GUI process.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &noneBlocked);
    // A process group of its own, so that stopping the command (or an interruption) reaches the
    // interpreter and whatever it started, and the terminal's Ctrl-C reaches only us. Never our
    // standard input: a program in a background group that touches the terminal would be stopped
    // by the system, and us with it. It reads our pipe when we feed it, the empty device otherwise.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (input == ChildInput::Pipe)
        posix_spawn_file_actions_adddup2(&setup.actions, inputFds[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    const bool interruptible = interruptionsCaught();

    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    char *argv[] = {shell, dashC, const_cast<char *>(command.constData()), nullptr};
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, shell, &setup.actions, &setup.attributes, argv, envp.data());

    // Only the child keeps the write end, so the pipe ends when it and its own children are done.
    ::close(fds[1]);
    if (inputFds[0] >= 0)
        ::close(inputFds[0]);
    if (failure != 0) {
        ::close(fds[0]);
        if (inputFds[1] >= 0)
            ::close(inputFds[1]);
        return false;
    }
    readFd = fds[0];
    outputEnded = false;
    if (inputFds[1] >= 0) {
        // Our end never blocks, so that writeInput can read the child's output between writes. A
        // pipe of a megabyte (the usual limit for a user) rather than 64 KiB: a child that reads
        // pictures then takes one in a few reads instead of hundreds. Failing that, the default.
        ::fcntl(inputFds[1], F_SETFL, ::fcntl(inputFds[1], F_GETFL) | O_NONBLOCK);
        ::fcntl(inputFds[1], F_SETPIPE_SZ, 1 << 20);
        writeFd = inputFds[1];
    }
    childId = pid;
    if (interruptible)
        addInterruptibleCommand(pid);
    return true;
}

namespace {

// A write to a pipe nobody reads raises SIGPIPE, which would end the whole program. While it is
// blocked in this thread the write fails with EPIPE instead, and the signal it left pending is
// taken away before the mask is restored.
class BrokenPipeGuard
{
public:
    BrokenPipeGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~BrokenPipeGuard()
    {
        if (m_broken) {
            const timespec now{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    void noteBrokenPipe() { m_broken = true; }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_broken = false;
};

} // namespace

bool ConsoleProcess::writeInput(const char *data, qsizetype size, const std::function<void(const QByteArray &)> &onOutput)
{
    if (writeFd < 0)
        return false;
    BrokenPipeGuard guard;
    while (size > 0) {
        pollfd fds[2] = {{writeFd, POLLOUT, 0}, {outputEnded ? -1 : readFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const QByteArray output = read(64 * 1024);
            if (output.isEmpty())
                outputEnded = true;
            else
                onOutput(output);
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            guard.noteBrokenPipe();
            return false;
        }
        if (!(fds[0].revents & POLLOUT))
            continue;
        const ssize_t written = ::write(writeFd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno == EPIPE)
                guard.noteBrokenPipe();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

void ConsoleProcess::closeInput()
{
    if (writeFd >= 0)
        ::close(writeFd);
    writeFd = -1;
}

QByteArray ConsoleProcess::read(qsizetype maxBytes)
{
    if (readFd < 0 || maxBytes <= 0)
        return {};
    QByteArray buffer(maxBytes, Qt::Uninitialized);
    ssize_t count;
    do {
        count = ::read(readFd, buffer.data(), size_t(maxBytes));
    } while (count < 0 && errno == EINTR);
    if (count <= 0)
        return {};
    buffer.truncate(count);
    return buffer;
}

bool ConsoleProcess::waitForOutput(int timeoutMs)
{
    if (readFd < 0)
        return true;
    struct pollfd ready = {readFd, POLLIN, 0};
    int result;
    do {
        result = ::poll(&ready, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result != 0;
}

void ConsoleProcess::stop()
{
    // Not yet reaped, so the group id is still the child's own and cannot be someone else's.
    if (childId > 0) {
        ::kill(-pid_t(childId), SIGKILL);
        stopped = true;
    }
}

int ConsoleProcess::wait()
{
    if (childId <= 0)
        return -1;
    if (interruptionsCaught()) {
        // Wait without reaping first: until the child is reaped its process group id cannot be
        // reused, so an interruption can never stop a stranger's processes.
        siginfo_t info;
        while (::waitid(P_PID, id_t(childId), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        removeInterruptibleCommand(childId);
    }
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_t(childId), &status, 0);
    } while (result < 0 && errno == EINTR);
    // Killed, everything it started is gone too before we say it has ended.
    if (stopped)
        waitForProcessGroupToEmpty(pid_t(childId), 1000);
    stopped = false;
    childId = -1;
    if (result < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QString quoteForInterpreter(const QString &argument)
{
    // Inside single quotes the shell takes every character literally; a single quote itself is
    // closed, escaped and reopened.
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString programFileName(const QString &baseName) { return baseName; }

void runBelowNormalPriority(QProcess &process)
{
    // Ten steps down: a tenth of the weight of a normal process when both want a processor.
    process.setChildProcessModifier([] { (void)::nice(10); });
}
