#include "platform/sealedmemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace {

constexpr int allSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

} // namespace

SealableMemory::SealableMemory(qint64 size)
    : m_fd(::memfd_create("picture", MFD_CLOEXEC | MFD_ALLOW_SEALING))
    , m_size(size)
{
    if (!m_fd.isValid() || size < 0 || ::ftruncate(m_fd.get(), off_t(size)) != 0)
        throw std::bad_alloc();
    if (size == 0)
        return;
    void *mapped = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.get(), 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<uchar *>(mapped);
    // It is all written at once: one call makes every page, instead of a fault for each as it is
    // first written (the most of a small picture's cost in a virtual machine). Older systems
    // without the call fault the pages in as before.
    ::madvise(m_data, size_t(size), MADV_POPULATE_WRITE);
}

SealableMemory::~SealableMemory()
{
    if (m_data)
        ::munmap(m_data, size_t(m_size));
}

void SealableMemory::resize(qint64 newSize)
{
    if (newSize == m_size)
        return;
    if (newSize <= 0 || ::ftruncate(m_fd.get(), off_t(newSize)) != 0)
        throw std::bad_alloc();
    void *mapped = m_data ? ::mremap(m_data, size_t(m_size), size_t(newSize), MREMAP_MAYMOVE)
                          : ::mmap(nullptr, size_t(newSize), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.get(), 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<uchar *>(mapped);
    m_size = newSize;
}

UniqueFd SealableMemory::seal()
{
    // A write seal is refused while a writable shared mapping exists.
    if (m_data) {
        ::munmap(m_data, size_t(m_size));
        m_data = nullptr;
    }
    if (::fcntl(m_fd.get(), F_ADD_SEALS, allSeals) != 0)
        return UniqueFd();
    return std::move(m_fd);
}

SealedMapping::SealedMapping(UniqueFd fd, qint64 size)
{
    const int seals = ::fcntl(fd.get(), F_GET_SEALS);
    struct stat status {};
    if (seals < 0 || (seals & allSeals) != allSeals || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size != size || size <= 0)
        return;
    // Populated at once: one call maps every page instead of a fault per page as it is read.
    void *mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd.get(), 0);
    if (mapped == MAP_FAILED)
        return;
    m_data = static_cast<const uchar *>(mapped);
    m_size = size;
}

SealedMapping::~SealedMapping()
{
    if (m_data)
        ::munmap(const_cast<uchar *>(m_data), size_t(m_size));
}
