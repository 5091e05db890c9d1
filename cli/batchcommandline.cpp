#include "cli/batchcommandline.h"

#include "base/translate.h"
#include "cli/commandline.h"
#include "cli/messagevalue.h"

namespace {

[[noreturn]] void usageError(const QString &message) { throw UsageError(message.toStdString()); }

// More rows at once than this only adds threads that wait for each other.
constexpr int maximumJobs = 1024;

int wholeNumberOption(const QString &name, const QString &text, int minimum, int maximum)
{
    const SliderOption range{"", minimum, maximum, nullptr};
    const std::optional<int> value = sliderPosition(range, text);
    if (!value)
        usageError(Translate(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\""))
                       .arg(name)
                       .arg(minimum)
                       .arg(maximum)
                       .arg(valueForMessage(text)));
    return *value;
}

} // namespace

BatchOptions parseBatchCommandLine(const QStringList &arguments)
{
    BatchOptions options;
    QStringList manifests;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            manifests.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            return options;
        }
        if (argument == QLatin1String("--keep-going")) {
            options.failFast = false;
            continue;
        }
        if (argument == QLatin1String("--fail-fast")) {
            options.failFast = true;
            continue;
        }
        if (argument == QLatin1String("--skip-existing")) {
            options.skipExisting = true;
            continue;
        }

        // "--name value", "--name=value", and "-j N" or "-jN".
        const auto [name, value] = takeOptionWithValue(
            arguments, i,
            [](const QString &candidate) {
                return candidate == QLatin1String("-j") || candidate == QLatin1String("--jobs")
                       || candidate == QLatin1String("--report") || candidate == QLatin1String("--shard")
                       || candidate == QLatin1String("--shards") || findSliderOption(candidate);
            },
            QStringLiteral("-j"));

        if (name == QLatin1String("-j") || name == QLatin1String("--jobs")) {
            options.jobs = wholeNumberOption(name, value, 1, maximumJobs);
        } else if (name == QLatin1String("--report")) {
            if (value.isEmpty())
                usageError(Translate(QStringLiteral("%1 needs a file name")).arg(name));
            options.report = value;
        } else if (name == QLatin1String("--shard")) {
            options.shard = value;
        } else if (name == QLatin1String("--shards")) {
            options.shards = wholeNumberOption(name, value, 1, 1'000'000'000);
        } else {
            const SliderOption *slider = findSliderOption(name);
            options.defaults.*(slider->field) = sliderValue(*slider, value);
        }
    }
    if (manifests.size() != 1)
        usageError(Translate(QStringLiteral("batch takes one MANIFEST; %1 given")).arg(manifests.size()));
    options.manifest = manifests.constFirst();
    return options;
}

QString batchHelpText()
{
    return Translate(QStringLiteral(
        "Batches:\n"
        "  zentrova-cli batch MANIFEST [-j N] [--keep-going | --fail-fast] [--skip-existing]\n"
        "                     [--report FILE] [--shard K/N | --shards N] [slider options]\n"
        "\n"
        "  Makes one picture or video per row of MANIFEST, a CSV file whose header names its columns:\n"
        "  base, overlay and output, and optionally transparency, zoom, x, y and kind (picture or\n"
        "  video; picture when absent). Each row is what compose or video makes with its values; an\n"
        "  empty or absent slider column takes the slider option given here, or its default. Relative\n"
        "  file names are taken from the manifest's folder.\n"
        "\n"
        "  -j, --jobs N        Rows made at once. Default: one per processor core.\n"
        "  --keep-going        Goes on after a failed row (the default).\n"
        "  --fail-fast         Starts no further row after a failure.\n"
        "  --skip-existing     Leaves rows alone whose output exists: outputs are written whole or\n"
        "                      not at all, so a rerun after an interruption makes only the rest.\n"
        "  --report FILE       Writes one JSON object per row: row, line, output, status (done,\n"
        "                      skipped, failed or interrupted), message and seconds.\n"
        "  --shard K/N         Makes only the rows whose index (from 0) leaves K when divided by N.\n"
        "                      Without it, a Slurm array task takes its share from\n"
        "                      SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT, and a Kubernetes\n"
        "                      indexed Job's pod from JOB_COMPLETION_INDEX with --shards N.\n"
        "\n"
        "  Progress is shown when standard error is a terminal; a summary ends every run. Exit\n"
        "  status: 0 every row done or skipped, 1 a row failed, 2 the command line or the manifest is\n"
        "  wrong (the message names the line and column), and nothing is made then.\n"));
}
