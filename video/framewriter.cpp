/*
 * Hands each frame to a thread pool, with a semaphore of twice the worker count limiting how many
 * frames are queued or being written. Each task keeps only the first failure, under the mutex, and
 * later tasks then skip their writes. write() and finish() rethrow that stored error, finish()
 * only after the pool has drained.
 */
#include "video/framewriter.h"

#include "video/framefiles.h"

#include <algorithm>

FrameWriter::FrameWriter(int workers)
    : m_slots(2 * std::max(workers, 1))
{
    m_pool.setMaxThreadCount(std::max(workers, 1));
}

FrameWriter::~FrameWriter()
{
    m_pool.waitForDone();
}

void FrameWriter::write(const QImage &picture, const QString &fileName, FrameStorage storage)
{
    if (picture.isNull()) {
        // Reported here, in order, with the writer's own message.
        writeFrame(picture, fileName, storage);
    }
    rethrowFirstError();
    // Blocks while every slot is taken; each task releases its slot on every path, including when
    // it skips its write.
    m_slots.acquire();
    m_pool.start([this, picture, fileName, storage] {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_firstError) {
                // The export is failing; writing more frames would only leave more to remove.
                m_slots.release();
                return;
            }
        }
        try {
            writeFrame(picture, fileName, storage);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_firstError)
                m_firstError = std::current_exception();
        }
        m_slots.release();
    });
}

void FrameWriter::finish()
{
    m_pool.waitForDone();
    rethrowFirstError();
}

void FrameWriter::rethrowFirstError()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_firstError)
        std::rethrow_exception(m_firstError);
}
