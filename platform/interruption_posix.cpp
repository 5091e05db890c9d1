#include "platform/interruption.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

// Both are touched by the signal handler, so they must be lock-free atomics.
std::atomic<int> requestSignal{0};
std::atomic<pid_t> commandGroup{0};
std::atomic<bool> caught{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

void stopGroup(pid_t group, int signalNumber)
{
    // The command runs in a process group of its own whose id is its process id.
    if (group > 0)
        ::kill(-group, signalNumber);
}

void onRequest(int signalNumber)
{
    const int savedErrno = errno;
    if (requestSignal.exchange(signalNumber) != 0) {
        // Asked twice: the person wants out now, clean or not.
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        ::sigaction(signalNumber, &defaults, nullptr);
        ::raise(signalNumber);
    }
    stopGroup(commandGroup.load(), signalNumber);
    errno = savedErrno;
}

void catchSignal(int signalNumber)
{
    struct sigaction previous = {};
    ::sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_handler = onRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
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

bool interruptionRequested() { return requestSignal.load() != 0; }

void endByInterruption()
{
    const int request = requestSignal.load();
    const int signalNumber = request != 0 ? request : SIGINT;
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signalNumber, &defaults, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signalNumber);
    // Only reached when the signal could not end us.
    ::_exit(128 + signalNumber);
}

bool interruptionsCaught() { return caught.load(); }

void setInterruptibleCommand(long long processId)
{
    const pid_t group = pid_t(processId > 0 ? processId : 0);
    commandGroup.store(group);
    // A request that came in while the command was being started has not reached it.
    if (group > 0 && requestSignal.load() != 0)
        stopGroup(group, requestSignal.load());
}
