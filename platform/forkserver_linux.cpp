#include "platform/forkserver.h"

#include "platform/forkwire.h"
#include "platform/uniquefd.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space for its shadow memory, so an address-space
// limit would stop a checked build's child at its first allocation.
constexpr bool addressLimitWorks = false;
#else
constexpr bool addressLimitWorks = true;
#endif

constexpr int childFile = ForkedJobFileFd;
constexpr int childReply = ForkedJobReplyFd;

struct RunningJob {
    pid_t pid;
    UniqueFd status;
    bool stopped = false;
};

// One job from the control socket: its header, request and three descriptors. False when the
// caller has gone (or broke the protocol, which is the same to us).
bool receiveJob(int control, forkwire::Job &job, std::vector<char> &request, UniqueFd (&fds)[forkwire::jobDescriptors])
{
    std::vector<char> buffer(sizeof(forkwire::Job) + forkwire::maxRequestBytes);
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control_[CMSG_SPACE(sizeof(int) * forkwire::jobDescriptors)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control_;
    message.msg_controllen = sizeof control_;
    ssize_t received;
    do {
        received = ::recvmsg(control, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received <= 0)
        return false;
    int count = 0;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const int n = int((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < n; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (count < forkwire::jobDescriptors)
                fds[count++].reset(fd);
            else
                ::close(fd);
        }
    }
    if (count != forkwire::jobDescriptors || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || size_t(received) < sizeof job)
        return false;
    std::memcpy(&job, buffer.data(), sizeof job);
    if (job.magic != forkwire::jobMagic || job.requestBytes != size_t(received) - sizeof job)
        return false;
    request.assign(buffer.begin() + sizeof job, buffer.begin() + received);
    return true;
}

[[noreturn]] void runChild(pid_t server, UniqueFd (&fds)[forkwire::jobDescriptors], const forkwire::Job &job,
                           const std::vector<char> &request, const ForkedJob &run)
{
    // Ended with the server, and the server ends with its caller: no child outlives either.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != server)
        _exit(127);
    // The file and the answer's socket at fixed places; nothing else of the server's stays open
    // (the control socket, other jobs' sockets).
    const int file = ::fcntl(fds[0].get(), F_DUPFD, 10);
    const int reply = ::fcntl(fds[1].get(), F_DUPFD, 10);
    if (file < 0 || reply < 0 || ::dup2(file, childFile) != childFile || ::dup2(reply, childReply) != childReply)
        _exit(127);
    ::close_range(childReply + 1, ~0U, 0);

    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaultAction, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit fewFiles{16, 16};
    ::setrlimit(RLIMIT_NOFILE, &fewFiles);
    if (job.memoryBytes > 0 && addressLimitWorks) {
        const rlimit memory{rlim_t(job.memoryBytes), rlim_t(job.memoryBytes)};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    if (job.cpuSeconds > 0) {
        // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
        const rlimit cpu{rlim_t(job.cpuSeconds), rlim_t(job.cpuSeconds + 1)};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
    _exit(run(childFile, childReply, QByteArrayView(request.data(), qsizetype(request.size()))));
}

void tellEnding(RunningJob &job, int status)
{
    forkwire::Status told{forkwire::statusMagic, 0, 0, 0};
    if (WIFSIGNALED(status)) {
        told.signalled = 1;
        told.value = WTERMSIG(status);
    } else {
        told.value = WEXITSTATUS(status);
    }
    ssize_t ignored = ::send(job.status.get(), &told, sizeof told, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)ignored;
}

} // namespace

int RunForkServer(int controlFd, const ForkedJob &run)
{
    const pid_t server = ::getpid();
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t childSignals;
    sigemptyset(&childSignals);
    sigaddset(&childSignals, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &childSignals, nullptr);
    UniqueFd ended(::signalfd(-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!ended.isValid())
        return 1;

    std::vector<RunningJob> jobs;
    std::vector<pollfd> watched;
    bool serving = true;
    while (serving || !jobs.empty()) {
        watched.clear();
        watched.push_back({serving ? controlFd : -1, POLLIN, 0});
        watched.push_back({ended.get(), POLLIN, 0});
        // A job's status socket reports its caller letting go as a hang-up.
        for (const RunningJob &job : jobs)
            watched.push_back({job.stopped ? -1 : job.status.get(), 0, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }

        for (size_t i = 0; i < jobs.size(); ++i) {
            if (watched[i + 2].revents & (POLLHUP | POLLERR)) {
                ::kill(jobs[i].pid, SIGKILL);
                jobs[i].stopped = true;
            }
        }

        if (watched[1].revents & POLLIN) {
            signalfd_siginfo info;
            while (::read(ended.get(), &info, sizeof info) > 0) {
            }
            int status = 0;
            pid_t pid;
            while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
                for (auto job = jobs.begin(); job != jobs.end(); ++job) {
                    if (job->pid == pid) {
                        tellEnding(*job, status);
                        jobs.erase(job);
                        break;
                    }
                }
            }
        }

        if (serving && (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            forkwire::Job job{};
            std::vector<char> request;
            UniqueFd fds[forkwire::jobDescriptors];
            if (!receiveJob(controlFd, job, request, fds)) {
                // The caller has gone: so do we, and every child still running with us.
                serving = false;
                for (RunningJob &running : jobs) {
                    ::kill(running.pid, SIGKILL);
                    running.stopped = true;
                }
                continue;
            }
            const pid_t pid = ::fork();
            if (pid == 0)
                runChild(server, fds, job, request, run);
            if (pid < 0) {
                // The caller sees the job end at once, told as a child that could not start.
                RunningJob failed{0, std::move(fds[2])};
                tellEnding(failed, 127 << 8);
                continue;
            }
            jobs.push_back({pid, std::move(fds[2])});
        }
    }
    return 0;
}
