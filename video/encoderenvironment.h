#pragma once
// What the encoder and its prober get in their environment beyond ours.

#include <QByteArrayList>

// glibc's allocator, told to keep freed memory for the next allocation: the encoder allocates every
// frame's buffers anew, and by default glibc maps and unmaps each large one, paying a page fault
// for every page of every frame (more than half the encoder's time for raw 1080p frames here).
// Empty when GLIBC_TUNABLES is set already: a user's own tuning stands. Other C libraries ignore it.
QByteArrayList encoderEnvironment();
