#pragma once
// Runs another program as a benchmark measures it: silenced, waited for, with its exit status and
// its own peak memory (wait4's, which a program's children do not add to).

#include <QByteArray>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

struct ChildRun {
    int status = -1;   // the exit status; -1 when it did not start or ended by a signal
    long peakKilobytes = 0;
};

// command's first word is a path or a name looked up along PATH; environment holds NAME=value
// entries added to (or replacing) ours; input, when given, is the file read on standard input;
// started, when given, receives the child's process id (atomically) as soon as it runs, for a
// caller that ends it from another thread.
inline ChildRun RunChild(const std::vector<QByteArray> &command, const std::vector<QByteArray> &environment = {},
                         const QByteArray &input = {}, pid_t *started = nullptr)
{
    std::vector<char *> argv;
    for (const QByteArray &word : command)
        argv.push_back(const_cast<char *>(word.constData()));
    argv.push_back(nullptr);

    std::vector<QByteArray> ownEnvironment;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray current(*entry);
        const QByteArray name = current.left(current.indexOf('=') + 1);
        bool replaced = false;
        for (const QByteArray &added : environment)
            replaced = replaced || added.startsWith(name);
        if (!replaced)
            ownEnvironment.push_back(current);
    }
    ownEnvironment.insert(ownEnvironment.end(), environment.begin(), environment.end());
    std::vector<char *> envp;
    for (QByteArray &entry : ownEnvironment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.isEmpty() ? "/dev/null" : input.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ChildRun run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        if (started)
            __atomic_store_n(started, pid, __ATOMIC_RELEASE);
        int status = 0;
        rusage usage = {};
        if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
            run.peakKilobytes = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}
