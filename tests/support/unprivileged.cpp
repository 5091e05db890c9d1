/*
 * When running as root, forks a child that takes on the nobody group and user ids and runs the
 * job; the child's exit status carries the result back.
 */
#include "support/unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

bool runWithoutOverride(const std::function<bool()> &job)
{
    if (geteuid() != 0)
        return job();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group comes first because after setuid the process could no longer change it. Exit 2
        // here and exit 1 for a false job both read as false.
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        _exit(job() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
