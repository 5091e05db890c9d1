#pragma once
// Waiting for a killed command's process group to empty. Once its leader is reaped, the group's
// id cannot be taken by a new process while any member is left, so asking for the group is safe.
// Async-signal-safe: the interruption handler uses it too.

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/types.h>

// Waits until no process of group is left, at most about maxMilliseconds: a killed member is gone
// within moments, but one that becomes a zombie stays in the group until whoever adopted it reaps
// it. Call it only after the leader is reaped, or it waits the whole time.
inline void waitForProcessGroupToEmpty(pid_t group, int maxMilliseconds)
{
    const timespec pause{0, 5'000'000};
    for (int waited = 0; group > 0 && waited < maxMilliseconds; waited += 5) {
        if (::kill(-group, 0) != 0 && errno == ESRCH)
            return;
        ::nanosleep(&pause, nullptr);
    }
}
