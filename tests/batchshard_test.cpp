// Which rows a shard of a batch takes: from --shard K/N, a Slurm array task or a Kubernetes
// indexed Job; and every way of asking for a shard that does not exist is refused.

#include "cli/batchshard.h"
#include "cli/commandline.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Variables = std::vector<std::pair<const char *, const char *>>;

QProcessEnvironment environmentOf(const Variables &variables)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : variables)
        environment.insert(QLatin1String(name), QLatin1String(value));
    return environment;
}

struct ShardCase {
    const char *name;
    const char *shardOption;
    qint64 shards;
    Variables environment;
    qint64 index;   // -1: refused
    qint64 count;
};

class Shards : public testing::TestWithParam<ShardCase>
{
};

TEST_P(Shards, AreResolved)
{
    const ShardCase &c = GetParam();
    const QProcessEnvironment environment = environmentOf(c.environment);
    if (c.index < 0) {
        EXPECT_THROW(resolveBatchShard(QLatin1String(c.shardOption), c.shards, environment), UsageError);
        return;
    }
    const BatchShard shard = resolveBatchShard(QLatin1String(c.shardOption), c.shards, environment);
    EXPECT_EQ(shard.index, c.index);
    EXPECT_EQ(shard.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    BatchShardTest, Shards,
    testing::Values(
        ShardCase{"Everything", "", 0, {}, 0, 1},
        ShardCase{"Option", "2/5", 0, {}, 2, 5},
        // The option wins over the environment of the task it runs in.
        ShardCase{"OptionOverSlurm", "0/2", 0, {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "2"}}, 0, 2},
        ShardCase{"OptionIndexTooLarge", "5/5", 0, {}, -1, 0},
        ShardCase{"OptionNoCount", "1", 0, {}, -1, 0},
        ShardCase{"OptionZeroCount", "0/0", 0, {}, -1, 0},
        ShardCase{"OptionNegative", "-1/3", 0, {}, -1, 0},
        ShardCase{"OptionWithShards", "0/2", 2, {}, -1, 0},
        ShardCase{"SlurmFromZero", "", 0, {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "0"}}, 3, 4},
        // --array=1-4: task 4 takes the remainder 3, and none is left without a task.
        ShardCase{"SlurmFromOne", "", 0, {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}}, 3, 4},
        // --array=0-30:10: tasks 0, 10, 20, 30.
        ShardCase{"SlurmStep", "", 0,
                  {{"SLURM_ARRAY_TASK_ID", "20"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_STEP", "10"}}, 2, 4},
        // --array=1,5,9 has no even steps to count by.
        ShardCase{"SlurmUneven", "", 0, {{"SLURM_ARRAY_TASK_ID", "9"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "1"}}, -1, 0},
        ShardCase{"SlurmNoCount", "", 0, {{"SLURM_ARRAY_TASK_ID", "0"}}, -1, 0},
        ShardCase{"SlurmWithShards", "", 3, {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "3"}}, -1, 0},
        ShardCase{"Kubernetes", "", 3, {{"JOB_COMPLETION_INDEX", "2"}}, 2, 3},
        ShardCase{"KubernetesWithoutShards", "", 0, {{"JOB_COMPLETION_INDEX", "2"}}, -1, 0},
        ShardCase{"KubernetesIndexTooLarge", "", 3, {{"JOB_COMPLETION_INDEX", "3"}}, -1, 0},
        ShardCase{"ShardsWithoutIndex", "", 3, {}, -1, 0}),
    [](const testing::TestParamInfo<ShardCase> &info) { return std::string(info.param.name); });

} // namespace
