#include "platform/helperprocess.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <limits>
#include <vector>

extern char **environ;

namespace {

qint64 nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The input lives in an anonymous memory file rather than a pipe: the helper reads it at its own
// pace, and we never block on (or get a broken-pipe signal from) a helper that stops reading.
int inputFile(QByteArrayView input)
{
    const int fd = memfd_create("helper-input", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const char *data = input.data();
    qsizetype left = input.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd);
            return -1;
        }
        data += written;
        left -= written;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// Sanitizer settings are the only thing passed on, so that a checked build of the helper reports
// the way the rest of that build does.
std::vector<QByteArray> helperEnvironment()
{
    std::vector<QByteArray> entries = {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        if (text.startsWith("ASAN_OPTIONS=") || text.startsWith("LSAN_OPTIONS=") || text.startsWith("UBSAN_OPTIONS="))
            entries.push_back(text);
    }
    return entries;
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space for its shadow memory, so an address-space
// limit would stop a checked build of the helper before it starts.
constexpr bool addressLimitWorks = false;
#else
constexpr bool addressLimitWorks = true;
#endif

// Between fork and exec only async-signal-safe calls are allowed: system calls and nothing more.
// A failed exec is told through failureFd, which closes by itself when the exec succeeds.
[[noreturn]] void becomeHelper(int inputFd, int outputFd, int failureFd, const HelperLimits &limits, const char *program,
                               char *const argv[], char *const envp[])
{
    if (::dup2(inputFd, STDIN_FILENO) < 0 || ::dup2(outputFd, STDOUT_FILENO) < 0)
        _exit(127);
    const int nullFd = ::open("/dev/null", O_WRONLY);
    if (nullFd < 0 || ::dup2(nullFd, STDERR_FILENO) < 0)
        _exit(127);
    // Everything else we hold is closed; only the failure report stays open until the exec.
    if (failureFd > 3) {
        ::close_range(3, unsigned(failureFd) - 1, 0);
        ::close_range(unsigned(failureFd) + 1, ~0U, 0);
    } else {
        ::close_range(4, ~0U, 0);
    }

    // Ended with us: a helper is never left running on its own.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (limits.memoryBytes > 0 && addressLimitWorks) {
        const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    if (limits.cpuSeconds > 0) {
        // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
        const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds + 1)};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }

    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaultAction, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    if (::chdir("/") != 0)
        _exit(127);
    ::execve(program, argv, envp);
    const int error = errno;
    ssize_t ignored = ::write(failureFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Reaps the child, stopping it first when it has not ended by the deadline.
void reap(pid_t pid, qint64 deadline, HelperResult &result)
{
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return;
        if (nowMs() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (result.ending == HelperResult::Ending::Exited)
                result.ending = HelperResult::Ending::TimedOut;
            return;
        }
        ::usleep(2000);
    }
    if (result.ending != HelperResult::Ending::Exited)
        return;
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.ending = HelperResult::Ending::Signalled;
        result.signal = WTERMSIG(status);
    }
}

} // namespace

HelperResult RunHelperProcess(const QString &program, const QStringList &arguments, QByteArrayView input,
                              const HelperLimits &limits)
{
    HelperResult result;
    const QByteArray programPath = QFile::encodeName(program);
    std::vector<QByteArray> argumentBytes = {programPath};
    for (const QString &argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = helperEnvironment();
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const int inputFd = inputFile(input);
    if (inputFd < 0)
        return result;
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(inputFd);
        return result;
    }
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        ::close(inputFd);
        ::close(output[0]);
        ::close(output[1]);
        return result;
    }
    const qint64 deadline = nowMs() + (limits.wallMilliseconds > 0 ? limits.wallMilliseconds : 24 * 3600 * 1000);
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeHelper(inputFd, output[1], failure[1], limits, programPath.constData(), argv.data(), envp.data());
    ::close(inputFd);
    ::close(output[1]);
    ::close(failure[1]);
    int execError = 0;
    ssize_t told;
    do {
        told = ::read(failure[0], &execError, sizeof execError);
    } while (told < 0 && errno == EINTR);
    ::close(failure[0]);
    if (pid > 0 && told > 0) {
        ::close(output[0]);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return result;
    }
    // A larger pipe moves a big picture in fewer rounds.
    ::fcntl(output[0], F_SETPIPE_SZ, 1 << 20);
    if (pid < 0) {
        ::close(output[0]);
        return result;
    }

    result.ending = HelperResult::Ending::Exited;
    const qint64 cap = limits.maxOutputBytes > 0 ? limits.maxOutputBytes : std::numeric_limits<qint64>::max();
    constexpr qsizetype chunk = 1 << 20;
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            result.ending = HelperResult::Ending::TimedOut;
            break;
        }
        pollfd wanted{output[0], POLLIN, 0};
        const int ready = ::poll(&wanted, 1, int(std::min<qint64>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const qsizetype before = result.output.size();
        if (result.output.capacity() < before + chunk)
            result.output.reserve(std::max(2 * result.output.capacity(), before + chunk));
        result.output.resize(before + chunk);
        const ssize_t count = ::read(output[0], result.output.data() + before, size_t(chunk));
        result.output.resize(before + std::max<ssize_t>(count, 0));
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
            break;
        if (result.output.size() > cap) {
            result.output.truncate(qsizetype(cap));
            result.ending = HelperResult::Ending::OutputTooLarge;
            break;
        }
    }
    ::close(output[0]);
    if (result.ending != HelperResult::Ending::Exited)
        ::kill(pid, SIGKILL);
    reap(pid, deadline, result);
    return result;
}

QString FindHelperProgram(const QString &name)
{
    const QString ownFolder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    for (const QString &folder : {ownFolder, QDir(ownFolder).filePath(QStringLiteral(ZENTROVA_LIBEXEC_FROM_BINDIR))}) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}
