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

#include <optional>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space for its shadow memory, so an address-space
// limit would stop a checked build's child at its first allocation.
constexpr bool addressLimitWorks = false;
#else
constexpr bool addressLimitWorks = true;
#endif

// Where a spare child waits for its job, until it moves the job's descriptors into place.
constexpr int spareSocketFd = 5;

struct RunningJob {
    pid_t pid;
    UniqueFd status;
    bool stopped = false;
};

// A child forked ahead of its job, waiting for it. A job then starts in a process that is already
// there: the fork is off the job's path, and on a busy machine a waiting process that is woken gets
// a processor sooner than a new one.
struct SpareChild {
    pid_t pid;
    UniqueFd socket;
};

// One message with its header, request and count descriptors. False when the sender has gone (or
// broke the protocol, which is the same to us).
bool receiveJob(int socket, forkwire::Job &job, std::vector<char> &request, UniqueFd *fds, int count)
{
    std::vector<char> buffer(sizeof(forkwire::Job) + forkwire::maxRequestBytes);
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * forkwire::jobDescriptors)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received <= 0)
        return false;
    int got = 0;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const int n = int((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < n; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (got < count)
                fds[got++].reset(fd);
            else
                ::close(fd);
        }
    }
    if (got != count || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || size_t(received) < sizeof job)
        return false;
    std::memcpy(&job, buffer.data(), sizeof job);
    if (job.magic != forkwire::jobMagic || job.requestBytes != size_t(received) - sizeof job)
        return false;
    request.assign(buffer.begin() + sizeof job, buffer.begin() + received);
    return true;
}

bool sendJob(int socket, const forkwire::Job &job, const std::vector<char> &request, const int *fds, int count)
{
    iovec parts[2] = {{const_cast<forkwire::Job *>(&job), sizeof job},
                      {const_cast<char *>(request.data()), request.size()}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * forkwire::jobDescriptors)] = {};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * size_t(count));
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * size_t(count));
    std::memcpy(CMSG_DATA(header), fds, sizeof(int) * size_t(count));
    ssize_t sent;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(sizeof job + request.size());
}

// The spare child: it waits for its job, then takes its limits and runs it.
[[noreturn]] void runSpare(pid_t server, int socket, const ForkedJob &run)
{
    // Ended with the server, and the server ends with its caller: no child outlives either.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != server)
        _exit(127);
    // Nothing of the server's stays open (its control socket, other jobs' sockets).
    if (::dup2(socket, spareSocketFd) != spareSocketFd)
        _exit(127);
    ::close_range(0, 2, CLOSE_RANGE_CLOEXEC);
    ::close_range(3, spareSocketFd - 1, 0);
    ::close_range(spareSocketFd + 1, ~0U, 0);
    for (int signal : {SIGPIPE, SIGCHLD})
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A child writes no files, but the memory files it answers in count against the file-size
    // limit (ulimit -f) of whoever started us: as far as it may, it is lifted, and beyond it a
    // memory file that cannot grow is an error the child answers, not a signal that kills it.
    rlimit fileSize{};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != fileSize.rlim_max) {
        fileSize.rlim_cur = fileSize.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    ::signal(SIGXFSZ, SIG_IGN);

    forkwire::Job job{};
    std::vector<char> request;
    UniqueFd fds[2];
    if (!receiveJob(spareSocketFd, job, request, fds, 2))
        _exit(0);
    // The file and the answer's socket at their agreed places, and nothing else.
    if (::dup2(fds[0].get(), ForkedJobFileFd) != ForkedJobFileFd || ::dup2(fds[1].get(), ForkedJobReplyFd) != ForkedJobReplyFd)
        _exit(127);
    ::close_range(ForkedJobReplyFd + 1, ~0U, 0);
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
    _exit(run(ForkedJobFileFd, ForkedJobReplyFd, QByteArrayView(request.data(), qsizetype(request.size()))));
}

std::optional<SpareChild> forkSpare(pid_t server, const ForkedJob &run)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);
    const pid_t pid = ::fork();
    if (pid == 0)
        runSpare(server, theirs.get(), run);
    if (pid < 0)
        return std::nullopt;
    return SpareChild{pid, std::move(ours)};
}

void tellEnding(int statusSocket, int status)
{
    forkwire::Status told{forkwire::statusMagic, 0, 0, 0};
    if (WIFSIGNALED(status)) {
        told.signalled = 1;
        told.value = WTERMSIG(status);
    } else {
        told.value = WEXITSTATUS(status);
    }
    ssize_t ignored = ::send(statusSocket, &told, sizeof told, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)ignored;
}

} // namespace

int RunForkServer(int controlFd, const ForkedJob &run, const ForkServerRelay *relay)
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
    std::optional<SpareChild> spare = forkSpare(server, run);
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        watched.push_back({controlFd, POLLIN, 0});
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
                if (spare && spare->pid == pid)
                    spare.reset();
                for (auto job = jobs.begin(); job != jobs.end(); ++job) {
                    if (job->pid == pid) {
                        tellEnding(job->status.get(), status);
                        jobs.erase(job);
                        break;
                    }
                }
            }
        }

        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            forkwire::Job job{};
            std::vector<char> request;
            UniqueFd fds[forkwire::jobDescriptors];
            if (!receiveJob(controlFd, job, request, fds, forkwire::jobDescriptors)) {
                // The caller has gone: so do we, at once, and every child still running with us.
                // Nobody is left to tell how they ended, so they are not waited for (they go
                // with us in any case, see runSpare), and a caller waiting for our end is not
                // kept waiting for theirs.
                if (spare)
                    ::kill(spare->pid, SIGKILL);
                for (RunningJob &running : jobs)
                    ::kill(running.pid, SIGKILL);
                return 0;
            }
            if (const int other = relay ? (*relay)(QByteArrayView(request.data(), qsizetype(request.size()))) : -1; other >= 0) {
                // The other server gets the job as it came, and tells its caller how it ended.
                const int handedOn[forkwire::jobDescriptors] = {fds[0].get(), fds[1].get(), fds[2].get()};
                if (!sendJob(other, job, request, handedOn, forkwire::jobDescriptors))
                    tellEnding(fds[2].get(), 127 << 8);
                continue;
            }
            if (!spare)
                spare = forkSpare(server, run);
            const int given[2] = {fds[0].get(), fds[1].get()};
            if (!spare || !sendJob(spare->socket.get(), job, request, given, 2)) {
                // The caller sees the job end at once, as a child that could not start.
                if (spare)
                    ::kill(spare->pid, SIGKILL);
                spare.reset();
                tellEnding(fds[2].get(), 127 << 8);
                continue;
            }
            jobs.push_back({spare->pid, std::move(fds[2])});
            // The next job's child is made now, while this one works.
            spare = forkSpare(server, run);
        }
    }
}
