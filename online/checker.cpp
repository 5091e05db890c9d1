/*
 * Starts one detached thread per call; its lambda holds a share of the state and moved copies of
 * config and identity, then runs one check.
 */
#include "online/checker.h"

#include <thread>

void TChecker::start(std::shared_ptr<CheckState> state, UpdateCheckConfig config, AppIdentity identity)
{
    std::thread worker([state = std::move(state), config = std::move(config), identity = std::move(identity)] {
        Execute(*state, config, identity);
    });
    worker.detach();
}

void TChecker::Execute(CheckState &state, const UpdateCheckConfig &config, const AppIdentity &identity)
{
    RunUpdateCheck(state, config, identity);
}
