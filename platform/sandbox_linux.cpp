#include "platform/sandbox.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <memory>
#include <vector>

namespace {

bool writeFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ::close(fd);
    return written;
}

} // namespace

bool EnterEmptyNamespaces()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC) != 0)
        return false;
    // The same user and group inside as outside, and no changing of groups.
    if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
        || !writeFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
        return false;
    // Mounts made from here on stay ours. The new root is a tiny empty file system; the old one
    // is taken away entirely, and the new one is made read-only.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (::mount("none", "/tmp", "tmpfs", MS_NODEV | MS_NOSUID | MS_NOEXEC, "size=4k,nr_inodes=2,mode=0555") != 0)
        return false;
    if (::chdir("/tmp") != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0 || ::umount2(".", MNT_DETACH) != 0 || ::chdir("/") != 0)
        return false;
    ::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NODEV | MS_NOSUID | MS_NOEXEC, nullptr);
    return true;
}

namespace {

struct FilterDeleter {
    void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};

// The filter, compiled once by libseccomp into the kernel's own program form.
std::vector<sock_filter> preparedProgram;

bool failWith(QString *failure, const char *step, int error)
{
    if (failure)
        *failure = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

} // namespace

bool PrepareLockDown(std::initializer_list<int> writableFds, QString *failure)
{
    std::unique_ptr<void, FilterDeleter> owner(seccomp_init(SCMP_ACT_KILL_PROCESS));
    scmp_filter_ctx filter = owner.get();
    if (!filter)
        return failWith(failure, "seccomp_init", ENOMEM);
    int result = 0;
    const auto allow = [&](int call, auto... conditions) {
        if (result == 0)
            result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(conditions), conditions...);
    };

    // Reading what it was given; asking about it.
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(lseek), SCMP_SYS(fstat),
                     SCMP_SYS(close)})
        allow(call);
    // fstat() by descriptor, never a path.
    allow(SCMP_SYS(newfstatat), SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    // Writing and answering only where it was told to.
    for (const int fd : writableFds) {
        for (int call : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(sendmsg), SCMP_SYS(sendto)})
            allow(call, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd)));
    }
    // Memory, never executable.
    allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    allow(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    for (int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(brk), SCMP_SYS(madvise)})
        allow(call);
    // The answer's memory file and its seals.
    allow(SCMP_SYS(memfd_create));
    allow(SCMP_SYS(ftruncate));
    for (int command : {F_GETFD, F_SETFD, F_GETFL, F_ADD_SEALS, F_GET_SEALS})
        allow(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command)));
    // Time, waiting, randomness for hash tables.
    for (int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(nanosleep),
                     SCMP_SYS(clock_nanosleep), SCMP_SYS(futex), SCMP_SYS(sched_yield), SCMP_SYS(getrandom),
                     // libtiff sizes its buffers by the memory the machine has.
                     SCMP_SYS(sysinfo)})
        allow(call);
    // Threads of its own (a clone that shares everything), as decoders start them; clone3 is
    // answered "not there", so the C library falls back to clone, whose flags can be checked.
    allow(SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    if (result == 0)
        result = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    for (int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid),
                     SCMP_SYS(getpid)})
        allow(call);
    allow(SCMP_SYS(prctl), SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
    // Limits may be read, not changed.
    allow(SCMP_SYS(prlimit64), SCMP_A2(SCMP_CMP_EQ, 0));
    allow(SCMP_SYS(getrlimit));
    // Its own handlers and mask, and ending. No signal may be sent, not even to itself: abort()
    // then ends the process by the filter instead of by SIGABRT, which is the same to its caller.
    for (int call : {SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
                     SCMP_SYS(restart_syscall), SCMP_SYS(exit), SCMP_SYS(exit_group)})
        allow(call);
    if (result != 0)
        return failWith(failure, "seccomp_rule_add", -result);

    // libseccomp writes the compiled program to a descriptor; a memory file keeps it.
    const int fd = ::memfd_create("seccomp-filter", MFD_CLOEXEC);
    if (fd < 0)
        return failWith(failure, "memfd_create", errno);
    result = seccomp_export_bpf(filter, fd);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (result != 0 || size <= 0 || size % off_t(sizeof(sock_filter)) != 0) {
        ::close(fd);
        return failWith(failure, "seccomp_export_bpf", result ? -result : EINVAL);
    }
    preparedProgram.resize(size_t(size) / sizeof(sock_filter));
    const bool read = ::pread(fd, preparedProgram.data(), size_t(size), 0) == size;
    ::close(fd);
    if (!read) {
        preparedProgram.clear();
        return failWith(failure, "seccomp_export_bpf", EIO);
    }
    return true;
}

bool LockDownProcess(QString *failure)
{
    if (preparedProgram.empty())
        return failWith(failure, "seccomp", EINVAL);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failWith(failure, "no_new_privs", errno);
    sock_fprog program{static_cast<unsigned short>(preparedProgram.size()), preparedProgram.data()};
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
        return failWith(failure, "seccomp", errno);
    return true;
}
