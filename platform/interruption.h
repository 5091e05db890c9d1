#pragma once
// Ctrl-C, hang-up and termination requests for a console program. Once caught they are only noted, so the
// program stops between two steps, cleans up, and then ends the way the request asked; a console
// command running at that moment is stopped at once, with everything it started.

// Catches interrupt, hang-up and termination requests from now on. A request that was ignored when the
// program started (a job started in the background) stays ignored. Console commands started
// afterwards run detached from the terminal and without standard input, so that they stop when
// we say so and not on their own terms. A second request ends the program at once, once the
// running commands are killed and have ended; the same request sent twice by one sender (as
// `timeout` and service managers send it, to the process and to its group) counts once.
void catchInterruptions();

// True once a request has come in.
bool interruptionRequested();

// Ends the process as the request would have ended it without our handler. Call it after cleaning
// up; without a request it ends the process as an interrupt would.
[[noreturn]] void endByInterruption();

// The seam for ConsoleProcess: whether commands start detached, and which running commands (by
// process id, which is also their process group's) a request stops. Several may run at once.
// Stopping a command that is registered after the request came in happens at registration.
bool interruptionsCaught();
void addInterruptibleCommand(long long processId);
void removeInterruptibleCommand(long long processId);
