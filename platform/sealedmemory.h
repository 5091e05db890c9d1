#pragma once
// Memory handed from one process to another whole, without a copy: the writer fills an anonymous
// memory file, seals it so that nobody can change or resize it any more, and sends its descriptor;
// the reader maps it only once it has checked those seals, so what it reads cannot change under it.

#include "platform/uniquefd.h"

#include <QtGlobal>

// The writer's side.
class SealableMemory
{
public:
    // Memory of size bytes, zero-filled and mapped for writing. Throws std::bad_alloc when the
    // system refuses it.
    explicit SealableMemory(qint64 size);
    ~SealableMemory();
    SealableMemory(const SealableMemory &) = delete;
    SealableMemory &operator=(const SealableMemory &) = delete;

    uchar *data() const { return m_data; }
    qint64 size() const { return m_size; }

    // Makes it newSize bytes, keeping what it holds (data() may move). Throws std::bad_alloc.
    void resize(qint64 newSize);

    // Unmaps the memory and seals it against writing, shrinking and growing; the descriptor is
    // the caller's to send. Invalid when sealing failed.
    UniqueFd seal();

private:
    UniqueFd m_fd;
    uchar *m_data = nullptr;
    qint64 m_size = 0;
};

// The reader's side: read-only memory received from another process, mapped.
class SealedMapping
{
public:
    // Maps fd when it is a memory file sealed against writing, shrinking and growing, of exactly
    // size bytes; otherwise isValid() is false. Takes the descriptor's ownership either way.
    SealedMapping(UniqueFd fd, qint64 size);
    ~SealedMapping();
    SealedMapping(const SealedMapping &) = delete;
    SealedMapping &operator=(const SealedMapping &) = delete;

    bool isValid() const { return m_data != nullptr; }
    const uchar *data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
};
