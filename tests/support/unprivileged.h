#pragma once
// Runs a piece of a test without the right to write where the file modes forbid it: tests of
// read-only folders would otherwise pass for the wrong reason when the suite runs as root.

#include <functional>

// When the process is root, runs job in a child process switched to the unprivileged "nobody"
// account; otherwise runs it here. Returns job's result (false when the child could not run it).
bool runWithoutOverride(const std::function<bool()> &job);
