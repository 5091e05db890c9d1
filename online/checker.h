#pragma once
// The update-check worker: one thread per program run that performs the check and ends by itself.
// Nobody waits for it; it owns everything it touches, so it may outlive the window that started it.

#include "online/updatecheck.h"

#include <memory>

class TChecker
{
public:
    // Starts the worker at once and lets it go. The worker keeps its own share of state and its
    // own copies of config and identity until it ends.
    static void start(std::shared_ptr<CheckState> state, UpdateCheckConfig config, AppIdentity identity);

    // The worker's body: one check.
    static void Execute(CheckState &state, const UpdateCheckConfig &config, const AppIdentity &identity);
};
