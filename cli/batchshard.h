#pragma once
// Which rows of a batch this run makes, when several machines share it: every row whose index
// leaves the remainder K when divided by N. Shards 0 to N-1 never overlap and together cover
// every row. K and N come from --shard K/N, from a Slurm job array's task, or from a Kubernetes
// indexed Job's completion index together with --shards N.

#include <QProcessEnvironment>
#include <QString>

struct BatchShard {
    qint64 index = 0;
    qint64 count = 1;

    bool contains(qint64 row) const { return row % count == index; }
};

// shardOption: the text of --shard, empty when not given; shards: --shards N, 0 when not given.
// Without --shard, a Slurm array task (SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_COUNT) decides, then
// JOB_COMPLETION_INDEX with --shards; otherwise the run makes every row. Throws UsageError for a
// shard that does not exist or settings that contradict each other.
BatchShard resolveBatchShard(const QString &shardOption, qint64 shards, const QProcessEnvironment &environment);
