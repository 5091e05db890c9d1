#pragma once
// The fade's frames made ahead on a thread of their own, in order, while they are being shown: the
// player takes each when its time comes and the thread stays a second's worth of frames ahead, so a
// busy moment on either side costs no frame.

#include "compositing/fadeframes.h"

#include <QImage>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FadeFrameQueue
{
public:
    // Frames ready before the clock starts.
    static constexpr int framesBeforeStart = 4;
    // How many frames the thread makes before the player has taken them.
    static constexpr int framesAhead = 20;

    // Makes count frames, for transparency first, first - 1, ... ready is called once from the
    // making thread, when framesBeforeStart frames (or all, when fewer) are ready or when no frame
    // can be made (failed() says which): it may only hand the news to the player's thread.
    FadeFrameQueue(FadeFrames frames, int first, int count, std::function<void()> ready);
    // Stops the thread, waiting for the frame it is making.
    ~FadeFrameQueue();
    FadeFrameQueue(const FadeFrameQueue &) = delete;
    FadeFrameQueue &operator=(const FadeFrameQueue &) = delete;

    // Frame index (from 0) when it is made by now, a null image otherwise. The frames before it
    // are let go: the player never goes back.
    QImage take(int index);
    // The pictures do not overlap or are too large to compose: there are no frames.
    bool failed() const;

private:
    void run(int first);

    FadeFrames m_frames;
    std::function<void()> m_ready;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<QImage> m_made;   // guarded by m_mutex, as are the four below
    int m_madeCount = 0;
    int m_taken = 0;
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_thread;         // last, so that it starts once everything it uses exists
};
