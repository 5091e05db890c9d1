/*
 * Holds the option tables of zentrova-cli as namespace-scope constants, and the command list as a
 * function-local static whose entries point at those groups. Lookups walk a command's groups in
 * their listed order and return pointers into these tables, which live for the whole program.
 * compose and video share pictureOptions, while batch carries its own --transparency, --zoom, --x
 * and --y with its own help. everyCommandOptions sits in all three commands and in
 * cliOptionsWithoutCommand.
 */
#include "cli/clioptions.h"

namespace {

// Listed in both compose's and video's groups, ahead of the others.
const CliOptionGroup pictureOptions{
    "Options of compose and video:",
    {
        {"-o", "--output", "OUT", CliValue::File,
         "The file to write; an existing file is replaced once the new one is complete. Required."},
        {nullptr, "--transparency", "T", CliValue::Number,
         "Weight of the base picture in 256ths, 0 to 250: 0 shows the overlay alone where it lies. Default 125."},
        {nullptr, "--zoom", "Z", CliValue::Number, "Size of the overlay in percent of its own size, 1 to 1000. Default 100."},
        {nullptr, "--x", "X", CliValue::Number,
         "Left edge of the overlay in percent of the base picture's width, 0 to 99. Default 0."},
        {nullptr, "--y", "Y", CliValue::Number,
         "Top edge of the overlay in percent of the base picture's height, 0 to 99. Default 0."},
        {nullptr, "--keep-alpha", nullptr, CliValue::None,
         "Keeps the overlay's own transparency: a pixel of alpha A takes A/255 of the share the transparency gives the "
         "overlay, so a logo's clear background leaves the base as it is. Without it the overlay is drawn over white "
         "first, like the base."},
    },
};

const CliOptionGroup videoOptions{
    "Options of video:",
    {
        {nullptr, "--width", "W", CliValue::Number,
         "Scales every frame to W pixels wide, keeping the aspect ratio (Lanczos; videos take an even width and "
         "height). Default: the base picture's width."},
        {nullptr, "--play-once", nullptr, CliValue::None, "An animation plays once and stays on its last frame."},
        {nullptr, "--quality", "Q", CliValue::Number, "WebP quality, 0 to 100; 100 is lossless. Default 90."},
    },
};

// Only batch lists this group, so within one command its four slider options never meet the same
// names in pictureOptions.
const CliOptionGroup batchOptions{
    "Options of batch:",
    {
        {"-j", "--jobs", "N", CliValue::Number, "Rows made at once. Default: one per processor core."},
        {nullptr, "--keep-going", nullptr, CliValue::None, "Goes on after a failed row (the default)."},
        {nullptr, "--fail-fast", nullptr, CliValue::None, "Starts no further row after a failure."},
        {nullptr, "--skip-existing", nullptr, CliValue::None,
         "Leaves rows alone whose output exists: outputs are written whole or not at all, so a rerun after an "
         "interruption makes only the rest."},
        {nullptr, "--report", "FILE", CliValue::File,
         "Writes one JSON object per row as it ends: row, line, output, status (done, skipped, failed or "
         "interrupted), message, warnings (such as a damaged picture) and seconds. Rows never started, after "
         "--fail-fast or an interruption, have none; the summary counts them as not made."},
        {nullptr, "--shard", "K/N", CliValue::Text,
         "Makes only the rows whose index (from 0) leaves K when divided by N. Without it, a Slurm array task takes "
         "its share from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT, and a Kubernetes indexed Job's pod from "
         "JOB_COMPLETION_INDEX with --shards N."},
        {nullptr, "--shards", "N", CliValue::Number, "The number of shards of a Kubernetes indexed Job."},
        {nullptr, "--transparency", "T", CliValue::Number,
         "Transparency of the rows whose transparency is empty or absent. Default 125."},
        {nullptr, "--zoom", "Z", CliValue::Number, "Zoom of the rows whose zoom is empty or absent. Default 100."},
        {nullptr, "--x", "X", CliValue::Number, "X of the rows whose x is empty or absent. Default 0."},
        {nullptr, "--y", "Y", CliValue::Number, "Y of the rows whose y is empty or absent. Default 0."},
    },
};

const CliOptionGroup everyCommandOptions{
    "Options of every command, and of none:",
    {
        {"-h", "--help", nullptr, CliValue::None, "Shows this text."},
    },
};

// Reachable only through cliOptionGroups and cliOptionsWithoutCommand; no command lists it.
const CliOptionGroup withoutCommand{
    "Without a command:",
    {
        {nullptr, "--version", nullptr, CliValue::None, "Shows the product and its version."},
    },
};

} // namespace

// Example: --keep-alpha has neither a short name nor a value name, so it gives just
// "--keep-alpha"; -j, --jobs with N gives "-j, --jobs N".
QString CliOption::synopsis() const
{
    QString text = shortName ? QLatin1String(shortName) + QStringLiteral(", ") : QString();
    text += QLatin1String(longName);
    if (valueName)
        text += QLatin1Char(' ') + QLatin1String(valueName);
    return text;
}

// Names are compared whole and case-sensitively, so "--jobs=4" or "--JOBS" match nothing. A null
// shortName is skipped rather than compared.
bool CliOption::isNamed(const QString &name) const
{
    return name == QLatin1String(longName) || (shortName && name == QLatin1String(shortName));
}

const CliOption *CliCommandSyntax::find(const QString &name) const
{
    // The first match in group order wins; for batch, batchOptions is searched before
    // everyCommandOptions.
    for (const CliOptionGroup *group : groups) {
        for (const CliOption &option : group->options) {
            if (option.isNamed(name))
                return &option;
        }
    }
    return nullptr;
}

QList<const CliOption *> CliCommandSyntax::options() const
{
    QList<const CliOption *> all;
    // Flattens the groups in their listed order, as the help shows them. The pointers stay valid
    // because the groups are static.
    for (const CliOptionGroup *group : groups) {
        for (const CliOption &option : group->options)
            all.append(&option);
    }
    return all;
}

const QList<CliCommandSyntax> &cliCommands()
{
    // Built on the first call and kept. The list is const, so the pointers that findCliCommand
    // returns into it stay valid.
    static const QList<CliCommandSyntax> commands{
        {"compose", "BASE OVERLAY -o OUT [OPTION]...", CliOperands::Pictures, {&pictureOptions, &everyCommandOptions}},
        {"video", "BASE OVERLAY -o OUT [OPTION]...", CliOperands::Pictures, {&pictureOptions, &videoOptions, &everyCommandOptions}},
        {"batch", "MANIFEST [OPTION]...", CliOperands::Manifest, {&batchOptions, &everyCommandOptions}},
    };
    return commands;
}

const CliCommandSyntax *findCliCommand(const QString &name)
{
    // Exact, case-sensitive match on the name; an unknown or empty name gives null.
    for (const CliCommandSyntax &command : cliCommands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

QList<const CliOptionGroup *> cliOptionGroups()
{
    // Each group appears once, so shared groups are not repeated under every command; both
    // --transparency entries appear, each under its own heading.
    return {&pictureOptions, &videoOptions, &batchOptions, &everyCommandOptions, &withoutCommand};
}

QList<const CliOption *> cliOptionsWithoutCommand()
{
    QList<const CliOption *> options;
    // Gives -h/--help first, then --version, as the two groups list them.
    for (const CliOptionGroup *group : {&everyCommandOptions, &withoutCommand}) {
        for (const CliOption &option : group->options)
            options.append(&option);
    }
    return options;
}
