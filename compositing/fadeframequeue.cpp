/*
 * Runs a producer thread that makes the fade's frames in index order, at transparency first, first
 * - 1 and so on, while the player calls take for each index. One mutex guards the frames, the made
 * count, the taken mark and both flags. One condition variable wakes the producer when the player
 * takes a frame or the destructor stops it. The producer stays at most framesAhead frames past the
 * last index taken and stops at the first frame it cannot make.
 */
#include "compositing/fadeframequeue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

FadeFrameQueue::FadeFrameQueue(FadeFrames frames, int first, int count, std::function<void()> ready)
    : m_frames(std::move(frames))
    , m_ready(std::move(ready))
    , m_made(size_t(std::max(count, 0)))
    , m_thread([this, first] { run(first); })
{
}

FadeFrameQueue::~FadeFrameQueue()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

QImage FadeFrameQueue::take(int index)
{
    QImage frame;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Frames from the old mark up to index are released, so only frames not yet reached hold
        // memory.
        for (int i = m_taken; i < std::min(index, m_madeCount); ++i)
            m_made[size_t(i)] = QImage();
        m_taken = std::max(m_taken, index);
        if (index >= 0 && index < m_madeCount)
            frame = m_made[size_t(index)];
    }
    m_changed.notify_all();
    return frame;
}

bool FadeFrameQueue::failed() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

void FadeFrameQueue::run(int first)
{
    const int count = int(m_made.size());
    const int beforeStart = std::min(count, framesBeforeStart);
    if (count == 0) {
        m_ready();
        return;
    }
    bool announced = false;
    for (int index = 0; index < count; ++index) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || index - m_taken < framesAhead; });
            if (m_stopping)
                return;
        }
        QImage frame;
        try {
            frame = m_frames.frameAt(first - index);
        } catch (const std::runtime_error &) {
        }
        const bool made = !frame.isNull();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = !made;
            if (made) {
                m_made[size_t(index)] = std::move(frame);
                m_madeCount = index + 1;
            }
        }
        // ready fires once: when framesBeforeStart frames are made, or at the first failure, which
        // also ends the thread.
        if (!announced && (!made || index + 1 == beforeStart)) {
            announced = true;
            m_ready();
        }
        if (!made)
            return;
    }
}
