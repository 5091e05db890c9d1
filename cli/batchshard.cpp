/*
 * Turns --shard K/N, a Slurm array task's variables, or JOB_COMPLETION_INDEX with --shards into a
 * BatchShard, and rejects any source that does not give 0 ≤ K < N. Each number passes through
 * wholeNumber, which takes only plain decimal digits, and then through checked, which throws
 * UsageError naming the text the numbers came from. resolveBatchShard picks the source and reports
 * options that conflict.
 */
#include "cli/batchshard.h"

#include "base/translate.h"
#include "cli/commandline.h"

#include <QRegularExpression>

#include <optional>

namespace {

// Shards are far fewer than this; the limit keeps the arithmetic clear of overflow.
constexpr qint64 maximumShards = 1'000'000'000;

// Accepts only unsigned decimal digits: "+3", " 3" and "" are refused, and "007" reads as 7. When
// the pattern fails, converted stays false, so the -1 never escapes. A run of digits too long for
// qint64 fails toLongLong, and anything above maximumShards is refused; both give nullopt.
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    bool converted = false;
    const qint64 value = digits.match(text).hasMatch() ? text.toLongLong(&converted) : -1;
    if (!converted || value > maximumShards)
        return std::nullopt;
    return value;
}

[[noreturn]] void usageError(const QString &message) { throw UsageError(message.toStdString()); }

// A missing number fails here too, so one message covers both text that is no number and a shard
// out of range; for example, 4/4 or 0/0 throws.
BatchShard checked(std::optional<qint64> index, std::optional<qint64> count, const QString &source)
{
    if (!index || !count || *count < 1 || *index >= *count)
        usageError(Translate(QStringLiteral("%1 is no shard: it takes K/N with N at least 1 and K from 0 to N-1")).arg(source));
    return BatchShard{*index, *count};
}

std::optional<qint64> variable(const QProcessEnvironment &environment, const char *name)
{
    return wholeNumber(environment.value(QLatin1String(name)));
}

BatchShard slurmShard(const QProcessEnvironment &environment)
{
    const QString source = QStringLiteral("SLURM_ARRAY_TASK_ID=%1, SLURM_ARRAY_TASK_COUNT=%2")
                               .arg(environment.value(QStringLiteral("SLURM_ARRAY_TASK_ID")),
                                    environment.value(QStringLiteral("SLURM_ARRAY_TASK_COUNT")));
    std::optional<qint64> task = variable(environment, "SLURM_ARRAY_TASK_ID");
    // Array tasks are numbered as the job asked (--array=1-8, --array=0-30:10); counted from the
    // first with the array's step, they become 0 to N-1, so no remainder is left without a task.
    const std::optional<qint64> first = environment.contains(QStringLiteral("SLURM_ARRAY_TASK_MIN"))
                                            ? variable(environment, "SLURM_ARRAY_TASK_MIN")
                                            : std::optional<qint64>(0);
    const std::optional<qint64> step = environment.contains(QStringLiteral("SLURM_ARRAY_TASK_STEP"))
                                           ? variable(environment, "SLURM_ARRAY_TASK_STEP")
                                           : std::optional<qint64>(1);
    // Example: --array=0-30:10 gives tasks 0, 10, 20 and 30 with MIN 0, STEP 10 and COUNT 4, so
    // task 20 becomes (20-0)/10 = 2, shard 2 of 4. A task below MIN or off the step resets task,
    // and checked then throws.
    if (task && first && step && *step > 0 && *task >= *first && (*task - *first) % *step == 0)
        task = (*task - *first) / *step;
    else
        task.reset();
    return checked(task, variable(environment, "SLURM_ARRAY_TASK_COUNT"), source);
}

} // namespace

BatchShard resolveBatchShard(const QString &shardOption, qint64 shards, const QProcessEnvironment &environment)
{
    if (!shardOption.isEmpty()) {
        if (shards > 0)
            usageError(Translate(QStringLiteral("--shard and --shards do not go together")));
        const qsizetype slash = shardOption.indexOf(QLatin1Char('/'));
        if (slash < 0)
            checked(std::nullopt, std::nullopt, QStringLiteral("--shard %1").arg(shardOption));
        return checked(wholeNumber(shardOption.left(slash)), wholeNumber(shardOption.mid(slash + 1)),
                       QStringLiteral("--shard %1").arg(shardOption));
    }
    if (environment.contains(QStringLiteral("SLURM_ARRAY_TASK_ID"))) {
        if (shards > 0)
            usageError(Translate(QStringLiteral("--shards is for JOB_COMPLETION_INDEX; a Slurm array task knows its count")));
        return slurmShard(environment);
    }
    if (environment.contains(QStringLiteral("JOB_COMPLETION_INDEX"))) {
        const QString index = environment.value(QStringLiteral("JOB_COMPLETION_INDEX"));
        // Without the count every pod would make every row.
        if (shards <= 0)
            usageError(Translate(QStringLiteral("JOB_COMPLETION_INDEX is set (%1): give the Job's completion count with --shards N"))
                           .arg(index));
        return checked(wholeNumber(index), shards, QStringLiteral("JOB_COMPLETION_INDEX=%1 with --shards %2").arg(index).arg(shards));
    }
    if (shards > 0)
        usageError(Translate(QStringLiteral("--shards N needs JOB_COMPLETION_INDEX, which is not set")));
    // K=0, N=1 contains every non-negative row index, since any such index modulo 1 is 0.
    return BatchShard{};
}
