#pragma once
// How many processors a loader may start threads for. The usual ways to ask
// (std::thread::hardware_concurrency(), sysconf) read /sys, which a locked-down child may not
// open: the helper asks once before the lock-down, and every child has the answer.

// At least 1.
int ProcessorCount();
