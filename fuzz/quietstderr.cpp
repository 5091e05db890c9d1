/*
 * Runs work with descriptor 2 swapped for an in-memory file, then restores it and writes back only
 * the lines keep accepts. A static mutex allows one swap at a time, and stdio is flushed on each
 * side of the swap so buffered text lands where it was printed. When the scratch file or the saved
 * duplicate cannot be made, work runs unfiltered.
 */
#include "fuzz/quietstderr.h"

#include <QByteArray>

#include <cstdio>
#include <exception>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Retries short writes; an error or a zero-byte write drops the rest.
void writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written <= 0)
            return;
        data += written;
        size -= written;
    }
}

} // namespace

void RunWithStandardErrorFiltered(const std::function<void()> &work, const std::function<bool(QByteArrayView line)> &keep)
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::fflush(stderr);
    // A file in memory rather than a pipe: nothing that prints meanwhile can block on it.
    const int scratch = memfd_create("standard-error", MFD_CLOEXEC);
    const int saved = scratch < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (scratch < 0 || saved < 0 || dup2(scratch, STDERR_FILENO) < 0) {
        if (scratch >= 0)
            ::close(scratch);
        if (saved >= 0)
            ::close(saved);
        work();
        return;
    }
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        // The exception is held until standard error is back and the captured lines have been
        // filtered.
        failure = std::current_exception();
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    ::close(saved);

    QByteArray printed;
    char buffer[4096];
    ssize_t got = 0;
    lseek(scratch, 0, SEEK_SET);
    while ((got = ::read(scratch, buffer, sizeof buffer)) > 0)
        printed.append(buffer, got);
    ::close(scratch);
    for (QByteArrayView rest = printed; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        // A last line without a newline still reaches keep; for "abc" that is one 3-byte line.
        const QByteArrayView line = end < 0 ? rest : rest.first(end + 1);
        if (keep(line))
            writeAll(STDERR_FILENO, line.data(), line.size());
        rest = rest.sliced(line.size());
    }
    if (failure)
        std::rethrow_exception(failure);
}
