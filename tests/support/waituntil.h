#pragma once
// Waiting for a state that no signal or event announces, with a deadline, so that a regression fails
// with a message instead of hanging until ctest's time-out.

#include <chrono>
#include <thread>

// Polls condition until it holds or deadline has passed; true when it held.
template<typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds deadline)
{
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
