#pragma once
// Whether a console program talks to a person: progress is worth showing only on a terminal.

// True when standard error is a terminal.
bool standardErrorIsTerminal();
