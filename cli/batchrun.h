#pragma once
// Runs the rows of a batch, several at once: each row is what zentrova-cli compose or video makes
// with its values, by the same functions. Rows are read from the manifest only as workers become
// free, so a manifest of any length takes the same memory.

#include "cli/batchmanifest.h"
#include "cli/batchrowresult.h"
#include "cli/batchshard.h"
#include "compositing/repeatedpictures.h"

#include <functional>

struct BatchRunSettings {
    int jobs = 1;
    bool failFast = false;
    bool skipExisting = false;
    BatchShard shard;
};

// Runs every row of manifest in settings.shard and calls finished for each row that was started,
// one call at a time, from the worker that ran it. Stops starting rows after a failure when
// failFast is set, and after an interruption; rows then running are waited for. A ManifestError
// (the manifest changed while the batch ran) passes on once the running rows have ended.
void RunBatchRows(BatchManifest &manifest, const BatchRunSettings &settings,
                  const std::function<void(const BatchRowResult &)> &finished);

// One row, as compose or video would make it; with repeated, pictures earlier rows read are
// decoded once.
BatchRowResult MakeBatchRow(const BatchRow &row, bool skipExisting, RepeatedPictures *repeated = nullptr);
