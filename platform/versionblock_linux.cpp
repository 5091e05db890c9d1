#include "platform/versionblock.h"

#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// The section the build writes the block into (see app/versionblock.cpp.in).
static constexpr char sectionName[] = ".zentrova_version";

// A block's lengths are 16-bit, so anything larger is not one of ours.
static constexpr quint64 maxBlockSize = 0xFFFF;

namespace {

// Owns the descriptor of the file being read, so every way out closes it.
class ElfFile
{
public:
    explicit ElfFile(const QString &fileName)
    {
        m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw OSError(errno);
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            throw OSError(errno);
        if (S_ISDIR(st.st_mode))
            throw OSError(EISDIR);
        if (!S_ISREG(st.st_mode))
            throw OSError(ENOEXEC);
        m_size = quint64(st.st_size);
    }
    ~ElfFile() { ::close(m_fd); }
    ElfFile(const ElfFile &) = delete;
    ElfFile &operator=(const ElfFile &) = delete;

    quint64 size() const { return m_size; }

    // Reads exactly length bytes at offset; a range outside the file means a damaged file.
    void read(quint64 offset, void *to, quint64 length) const
    {
        if (offset > m_size || length > m_size - offset)
            throw OSError(ENOEXEC);
        auto *out = static_cast<char *>(to);
        while (length > 0) {
            const ssize_t n = ::pread(m_fd, out, length, off_t(offset));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw OSError(errno);
            }
            if (n == 0)  // the file shrank under us
                throw OSError(ENOEXEC);
            out += n;
            offset += quint64(n);
            length -= quint64(n);
        }
    }

    template<typename T>
    T readStruct(quint64 offset) const
    {
        T value;
        read(offset, &value, sizeof value);
        return value;
    }

private:
    int m_fd = -1;
    quint64 m_size = 0;
};

template<typename Ehdr, typename Shdr>
QByteArray findVersionSection(const ElfFile &file)
{
    const auto header = file.readStruct<Ehdr>(0);
    if (header.e_shoff == 0)  // no section table at all
        throw missingVersionBlockError();
    if (header.e_shentsize < sizeof(Shdr))
        throw OSError(ENOEXEC);

    auto sectionHeader = [&](quint64 index) {
        if (index > (file.size() - std::min<quint64>(header.e_shoff, file.size())) / header.e_shentsize)
            throw OSError(ENOEXEC);
        return file.readStruct<Shdr>(header.e_shoff + index * header.e_shentsize);
    };

    // Files with very many sections keep the real count and string-table index in section 0.
    quint64 count = header.e_shnum;
    quint64 namesIndex = header.e_shstrndx;
    if (count == 0 || namesIndex == SHN_XINDEX) {
        const Shdr first = sectionHeader(0);
        if (count == 0)
            count = first.sh_size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = first.sh_link;
    }
    if (namesIndex >= count)
        throw OSError(ENOEXEC);

    const Shdr namesHeader = sectionHeader(namesIndex);
    if (namesHeader.sh_type == SHT_NOBITS || namesHeader.sh_size > file.size())
        throw OSError(ENOEXEC);
    QByteArray names(qsizetype(namesHeader.sh_size), Qt::Uninitialized);
    file.read(namesHeader.sh_offset, names.data(), quint64(names.size()));

    const QByteArrayView wanted(sectionName, sizeof sectionName);  // with its terminating zero
    for (quint64 i = 1; i < count; ++i) {
        const Shdr section = sectionHeader(i);
        if (section.sh_name >= quint64(names.size()))
            continue;
        if (!QByteArrayView(names).sliced(qsizetype(section.sh_name)).startsWith(wanted))
            continue;
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0)
            throw missingVersionBlockError();
        if (section.sh_size > maxBlockSize)
            throw OSError(ENOEXEC);
        QByteArray block(qsizetype(section.sh_size), Qt::Uninitialized);
        file.read(section.sh_offset, block.data(), quint64(block.size()));
        return block;
    }
    throw missingVersionBlockError();
}

}  // namespace

QByteArray readVersionBlock(const QString &fileName)
{
    const ElfFile file(fileName);
    unsigned char ident[EI_NIDENT];
    if (file.size() < sizeof ident)
        throw OSError(ENOEXEC);
    file.read(0, ident, sizeof ident);
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        throw OSError(ENOEXEC);

    // Only files in this machine's byte order are executables we could have built.
    constexpr unsigned char nativeData = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != nativeData)
        throw OSError(ENOEXEC);
    switch (ident[EI_CLASS]) {
    case ELFCLASS64:
        return findVersionSection<Elf64_Ehdr, Elf64_Shdr>(file);
    case ELFCLASS32:
        return findVersionSection<Elf32_Ehdr, Elf32_Shdr>(file);
    default:
        throw OSError(ENOEXEC);
    }
}

OSError missingVersionBlockError()
{
    return OSError(ENODATA);
}
