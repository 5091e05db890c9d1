#pragma once
// Gives memory the program holds but will not read again back to the system before it is freed:
// a large picture that is being written out can shrink as it goes.

#include <cstddef>

// Releases the whole pages that lie inside [begin, end). The memory stays the program's own to
// free later, but its content is gone (it reads as zeros). For heap memory the caller owns
// outright; does nothing where the system offers no such thing.
void releaseMemoryPages(const void *begin, const void *end);
