#include "compositing/repeatedpictures.h"

#include <algorithm>

namespace {

// Enough for a base and an overlay on each of a few workers, within a bound on memory; the files
// read lately.
constexpr size_t keptPictures = 6;
constexpr qint64 keptBytes = qint64(128) << 20;
constexpr size_t readFiles = 64;

// Up to a 16-megapixel photo (at 4 bytes a pixel); a larger picture is read a row at a time, as a
// one-off would be.
bool keepable(QSize size) { return qint64(size.width()) * size.height() <= 16'000'000; }

} // namespace

std::optional<PictureLoadResult> RepeatedPictures::find(const FileIdentity &file, const QByteArray &loader) const
{
    const std::lock_guard lock(m_mutex);
    for (const Kept &kept : m_kept) {
        if (kept.file == file && kept.loader == loader)
            return kept.picture;
    }
    return std::nullopt;
}

bool RepeatedPictures::worthKeeping(const FileIdentity &file) const
{
    const std::lock_guard lock(m_mutex);
    const auto read = std::find_if(m_read.begin(), m_read.end(), [&](const Read &entry) { return entry.file == file; });
    return read != m_read.end() && keepable(read->size);
}

void RepeatedPictures::noteRead(const FileIdentity &file, QSize size)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_read, [&](const Read &entry) { return entry.file == file; });
    m_read.push_front({file, size});
    if (m_read.size() > readFiles)
        m_read.pop_back();
}

void RepeatedPictures::keep(const FileIdentity &file, const QByteArray &loader, PictureLoadResult picture)
{
    if (!keepable(picture.image.size()))
        return;
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_kept, [&](const Kept &kept) { return kept.file == file && kept.loader == loader; });
    m_kept.push_front({file, loader, std::move(picture)});
    qint64 bytes = 0;
    for (size_t i = 0; i < m_kept.size(); ++i) {
        bytes += m_kept[i].picture.image.sizeInBytes();
        if (i > 0 && (i >= keptPictures || bytes > keptBytes)) {
            m_kept.resize(i);
            break;
        }
    }
}
