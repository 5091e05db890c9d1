/*
 * Counts processors once and caches the answer for every later call.
 */
#include "decoder/processorcount.h"

#include <thread>

int ProcessorCount()
{
    static const int count = [] {
        const unsigned reported = std::thread::hardware_concurrency();
        // Zero means the count is unknown; one is used then.
        return reported > 0 ? int(reported) : 1;
    }();
    return count;
}
