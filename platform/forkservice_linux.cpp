#include "platform/forkservice.h"

#include "platform/forkserver.h"
#include "platform/forkwire.h"
#include "platform/interruption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

extern char **environ;

namespace {

qint64 nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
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

// Between fork and exec only async-signal-safe calls are allowed: system calls and nothing more.
// A failed exec is told through failureFd, which closes by itself when the exec succeeds.
[[noreturn]] void becomeServer(int controlFd, int failureFd, const char *program, char *const argv[], char *const envp[])
{
    // The control socket at its agreed place, standard streams on /dev/null, nothing else open
    // but the failure report until the exec.
    const int control = ::fcntl(controlFd, F_DUPFD, 10);
    const int failure = ::fcntl(failureFd, F_DUPFD_CLOEXEC, 10);
    const int nullFd = ::open("/dev/null", O_RDWR);
    if (control < 0 || failure < 0 || nullFd < 0)
        _exit(127);
    for (int standard = 0; standard < 3; ++standard)
        ::dup2(nullFd, standard);
    if (::dup2(control, ForkServerControlFd) != ForkServerControlFd)
        _exit(127);
    ::close_range(ForkServerControlFd + 1, unsigned(failure) - 1, 0);
    ::close_range(unsigned(failure) + 1, ~0U, 0);

    // A session of its own: a Ctrl-C meant for us is ours to handle, and never reaches a decoder
    // half-way through a picture. It ends when we do, by the control socket closing.
    ::setsid();
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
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
    ssize_t ignored = ::write(failure, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

bool socketPair(UniqueFd &a, UniqueFd &b)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    a.reset(ends[0]);
    b.reset(ends[1]);
    return true;
}

} // namespace

HelperJob::HelperJob(UniqueFd data, UniqueFd status, qint64 deadline)
    : m_data(std::move(data))
    , m_status(std::move(status))
    , m_wakeup(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_deadline(deadline)
{
}

// Letting go of both sockets is what tells the server to stop the child.
HelperJob::~HelperJob() = default;

void HelperJob::abandon()
{
    const quint64 one = 1;
    ssize_t ignored = ::write(m_wakeup.get(), &one, sizeof one);
    (void)ignored;
}

void HelperJob::finish(HelperEnding::Kind kind)
{
    m_ended = true;
    m_ending.kind = kind;
    if (kind != HelperEnding::Kind::Exited && kind != HelperEnding::Kind::Signalled) {
        m_data.reset();
        m_status.reset();
    }
}

void HelperJob::readStatus()
{
    // The child's messages are all read; the server tells how it ended once it has reaped it.
    for (;;) {
        const qint64 left = m_deadline - nowMs();
        if (left <= 0)
            return finish(HelperEnding::Kind::TimedOut);
        pollfd watched[2] = {{m_status.get(), POLLIN, 0}, {m_wakeup.get(), POLLIN, 0}};
        const int ready = ::poll(watched, 2, int(std::min<qint64>(left, 200)));
        if (ready < 0 && errno != EINTR)
            return finish(HelperEnding::Kind::Lost);
        if ((watched[1].revents & POLLIN) || interruptionRequested())
            return finish(HelperEnding::Kind::Abandoned);
        if (ready <= 0 || !(watched[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        forkwire::Status status{};
        const ssize_t received = ::recv(m_status.get(), &status, sizeof status, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received != ssize_t(sizeof status) || status.magic != forkwire::statusMagic)
            return finish(HelperEnding::Kind::Lost);
        if (status.signalled) {
            m_ending.signal = status.value;
            finish(HelperEnding::Kind::Signalled);
        } else {
            m_ending.exitCode = status.value;
            finish(HelperEnding::Kind::Exited);
        }
        m_status.reset();
        return;
    }
}

bool HelperJob::next(Message &message)
{
    message.bytes.clear();
    message.fd.reset();
    if (m_ended)
        return false;
    for (;;) {
        const qint64 left = m_deadline - nowMs();
        if (left <= 0) {
            finish(HelperEnding::Kind::TimedOut);
            return false;
        }
        pollfd watched[2] = {{m_data.get(), POLLIN, 0}, {m_wakeup.get(), POLLIN, 0}};
        const int ready = ::poll(watched, 2, int(std::min<qint64>(left, 200)));
        if (ready < 0 && errno != EINTR) {
            finish(HelperEnding::Kind::Lost);
            return false;
        }
        // A console program asked to stop (Ctrl-C) gives up on the child as on an abandoned job.
        if ((watched[1].revents & POLLIN) || interruptionRequested()) {
            finish(HelperEnding::Kind::Abandoned);
            return false;
        }
        if (ready <= 0 || !(watched[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;

        message.bytes.resize(maxMessageBytes);
        iovec part{message.bytes.data(), size_t(maxMessageBytes)};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t received = ::recvmsg(m_data.get(), &header, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Descriptors beyond the first are none of ours to keep.
        for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (!message.fd.isValid())
                    message.fd.reset(fd);
                else
                    ::close(fd);
            }
        }
        if (received <= 0) {
            // The child has ended (or was stopped): every one of its messages has been read.
            message.bytes.clear();
            message.fd.reset();
            m_data.reset();
            readStatus();
            return false;
        }
        message.bytes.resize(received);
        return true;
    }
}

HelperService::HelperService(QString program, QStringList arguments)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
{
}

HelperService::~HelperService()
{
    const std::lock_guard lock(m_mutex);
    stopServer();
}

qint64 HelperService::serverProcessId() const
{
    const std::lock_guard lock(m_mutex);
    return m_pid;
}

void HelperService::stopServer()
{
    if (m_pid <= 0)
        return;
    // Closing the control socket ends it; it takes its children along.
    m_control.reset();
    int status;
    while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
}

void HelperService::startServer()
{
    const QByteArray programPath = QFile::encodeName(m_program);
    std::vector<QByteArray> argumentBytes = {programPath};
    for (const QString &argument : m_arguments)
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

    UniqueFd ours, theirs;
    if (!socketPair(ours, theirs))
        throw std::runtime_error(std::strerror(errno));
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0)
        throw std::runtime_error(std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeServer(theirs.get(), failure[1], programPath.constData(), argv.data(), envp.data());
    ::close(failure[1]);
    theirs.reset();
    int execError = 0;
    ssize_t told;
    do {
        told = ::read(failure[0], &execError, sizeof execError);
    } while (told < 0 && errno == EINTR);
    ::close(failure[0]);
    if (pid < 0)
        throw std::runtime_error(std::strerror(errno));
    if (told > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw std::runtime_error(std::strerror(execError));
    }
    m_control = std::move(ours);
    m_pid = pid;
}

bool HelperService::sendJob(int file, QByteArrayView request, const HelperLimits &limits, int childData, int serverStatus)
{
    forkwire::Job job{forkwire::jobMagic, quint32(request.size()), limits.memoryBytes, limits.cpuSeconds, 0};
    iovec parts[2] = {{&job, sizeof job}, {const_cast<char *>(request.data()), size_t(request.size())}};
    const int fds[forkwire::jobDescriptors] = {file, childData, serverStatus};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    ssize_t sent;
    do {
        sent = ::sendmsg(m_control.get(), &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(sizeof job + size_t(request.size()));
}

std::unique_ptr<HelperJob> HelperService::start(int file, QByteArrayView request, const HelperLimits &limits)
{
    if (request.size() > qsizetype(forkwire::maxRequestBytes))
        throw std::invalid_argument("helper request too long");
    UniqueFd data, childData, status, serverStatus;
    if (!socketPair(data, childData) || !socketPair(status, serverStatus))
        throw std::runtime_error(std::strerror(errno));
    const qint64 deadline = nowMs() + (limits.wallMilliseconds > 0 ? limits.wallMilliseconds : 24 * 3600 * 1000);
    {
        const std::lock_guard lock(m_mutex);
        // A server that has gone (stopped from outside, or crashed) is started again, once. One
        // seen to have ended is not sent the job at all: a child it forked just before its end
        // may still hold its end of the socket for a moment, and take the job down with it.
        if (m_pid > 0 && ::waitpid(pid_t(m_pid), nullptr, WNOHANG) == pid_t(m_pid)) {
            m_control.reset();
            m_pid = 0;
        }
        for (int attempt = 0;; ++attempt) {
            if (m_pid <= 0)
                startServer();
            if (sendJob(file, request, limits, childData.get(), serverStatus.get()))
                break;
            stopServer();
            if (attempt > 0)
                throw std::runtime_error(std::strerror(errno));
        }
    }
    return std::unique_ptr<HelperJob>(new HelperJob(std::move(data), std::move(status), deadline));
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
