/*
 * Rounds the range inward to whole pages, then drops their content with madvise.
 */
#include "platform/memoryrelease.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void releaseMemoryPages(const void *begin, const void *end)
{
    static const std::uintptr_t pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (std::uintptr_t(begin) + pageSize - 1) / pageSize * pageSize;
    // With 4096-byte pages, begin 5000 and end 12000 both round to 8192, so nothing is released.
    const std::uintptr_t last = std::uintptr_t(end) / pageSize * pageSize;
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}
