#include "platform/interruption.h"

#include "platform/processgroup_posix.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// All of these are touched by the signal handler, so they must be lock-free atomics. The first
// request is its signal number and, for one sent by kill(), its sender's process id, in one word,
// so that a handler running on another thread at the same moment sees both or neither.
std::atomic<unsigned long long> firstRequest{0};
std::atomic<long long> firstRequestMilliseconds{0};   // 0 until the first request's handler set it
std::atomic<bool> caught{false};

unsigned long long requestWord(int signalNumber, pid_t sender)
{
    return (static_cast<unsigned long long>(unsigned(signalNumber)) << 32) | unsigned(sender);
}
int requestSignal() { return int(firstRequest.load() >> 32); }

// The process groups of the commands running now: a batch runs one encoder per row at once.
constexpr size_t maximumCommands = 1024;
std::array<std::atomic<pid_t>, maximumCommands> commandGroups{};

static_assert(std::atomic<unsigned long long>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free
              && std::atomic<long long>::is_always_lock_free);

// A repeat this soon from the same sender is the same request sent twice, not a second one.
constexpr long long sameRequestMilliseconds = 1000;

long long monotonicMilliseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

void stopGroup(pid_t group, int signalNumber)
{
    // The command runs in a process group of its own whose id is its process id.
    if (group > 0)
        ::kill(-group, signalNumber);
}

void stopAllCommands(int signalNumber)
{
    for (const std::atomic<pid_t> &group : commandGroups)
        stopGroup(group.load(), signalNumber);
}

pid_t senderOf(const siginfo_t *info) { return info && info->si_code == SI_USER ? info->si_pid : 0; }

// `timeout`, service managers and job schedulers send their signal to the process and then to its
// whole group: one request that arrives twice from the same sender. A person's second Ctrl-C comes
// from the terminal, and a second kill from another process, or later.
bool isRepeatOfFirstRequest(int signalNumber, const siginfo_t *info)
{
    const pid_t sender = senderOf(info);
    if (sender == 0 || firstRequest.load() != requestWord(signalNumber, sender))
        return false;
    // Still unset while the first request's handler runs on another thread: that is at once.
    const long long first = firstRequestMilliseconds.load();
    return first == 0 || monotonicMilliseconds() - first < sameRequestMilliseconds;
}

// Ends the program as the signal's default action does, so whoever waits for it sees that signal.
// The signal may be blocked (inside its own handler): unblocked, it ends us as soon as it is raised.
[[noreturn]] void endBySignal(int signalNumber)
{
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signalNumber, &defaults, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signalNumber);
    // Only reached when the signal could not end us.
    ::_exit(128 + signalNumber);
}

// Asked twice: the person wants out now, clean or not. The commands, with everything they started,
// are killed first and waited for, so that no encoder goes on writing after we are gone.
[[noreturn]] void endNow(int signalNumber)
{
    // Taken first: a thread that waits for its command takes it off the list once it has ended.
    std::array<pid_t, maximumCommands> groups{};
    for (size_t i = 0; i < maximumCommands; ++i)
        groups[i] = commandGroups[i].load();
    for (const pid_t group : groups)
        stopGroup(group, SIGKILL);
    for (const pid_t leader : groups) {
        // Reaped here (or by the thread that waits for it meanwhile), not only waited for: a group
        // whose leader is a zombie never empties.
        while (leader > 0 && ::waitpid(leader, nullptr, 0) < 0 && errno == EINTR) {
        }
        waitForProcessGroupToEmpty(leader, 1000);
    }
    endBySignal(signalNumber);
}

void onRequest(int signalNumber, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    unsigned long long none = 0;
    if (firstRequest.compare_exchange_strong(none, requestWord(signalNumber, senderOf(info)))) {
        firstRequestMilliseconds.store(std::max(monotonicMilliseconds(), 1LL));
        stopAllCommands(signalNumber);
    } else if (!isRepeatOfFirstRequest(signalNumber, info)) {
        endNow(signalNumber);
    }
    errno = savedErrno;
}

void catchSignal(int signalNumber)
{
    struct sigaction previous = {};
    ::sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_sigaction = onRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void catchInterruptions()
{
    caught = true;
    catchSignal(SIGINT);
    catchSignal(SIGTERM);
    // A closed terminal hangs up only on its foreground group; the command runs in a group of its
    // own and would go on alone, with its working files left behind.
    catchSignal(SIGHUP);
}

bool interruptionRequested() { return requestSignal() != 0; }

void endByInterruption()
{
    const int request = requestSignal();
    endBySignal(request != 0 ? request : SIGINT);
}

bool interruptionsCaught() { return caught.load(); }

void addInterruptibleCommand(long long processId)
{
    const pid_t group = pid_t(processId);
    if (group <= 0)
        return;
    for (std::atomic<pid_t> &slot : commandGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            break;
    }
    // A request that came in while the command was being started has not reached it.
    if (requestSignal() != 0)
        stopGroup(group, requestSignal());
}

void removeInterruptibleCommand(long long processId)
{
    const pid_t group = pid_t(processId);
    for (std::atomic<pid_t> &slot : commandGroups) {
        pid_t expected = group;
        if (group > 0 && slot.compare_exchange_strong(expected, 0))
            break;
    }
}
