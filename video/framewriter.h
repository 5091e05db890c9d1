#pragma once
// Writes the frames of a video export on worker threads, so the sweep composes the next frame
// while earlier ones are compressed and written. The sweep still decides what each frame shows.

#include "video/framefiles.h"

#include <QImage>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <exception>
#include <mutex>

class FrameWriter
{
public:
    // workers: threads that write; at most twice as many frames wait in memory at a time.
    explicit FrameWriter(int workers = QThreadPool::globalInstance()->maxThreadCount());
    // Waits for the frames still being written; their errors are dropped (see finish()).
    ~FrameWriter();
    FrameWriter(const FrameWriter &) = delete;
    FrameWriter &operator=(const FrameWriter &) = delete;

    // Queues picture to be written as fileName, stored or compressed (see writeFrame). Throws at once for an empty
    // picture, and throws the first error of an earlier frame; waits while the queue is full.
    void write(const QImage &picture, const QString &fileName, FrameStorage storage = FrameStorage::Stored);

    // Returns when every queued frame is on disk; throws the first error of any of them.
    void finish();

private:
    void rethrowFirstError();

    QThreadPool m_pool;
    QSemaphore m_slots;
    std::mutex m_mutex;
    std::exception_ptr m_firstError; // guarded by m_mutex
};
