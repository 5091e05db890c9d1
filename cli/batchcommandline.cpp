/*
 * Turns the words after "batch" into BatchOptions. Each word is either a manifest operand, the
 * "--" marker, a switch found by takeSwitch, or an option whose value takeOptionWithValue splits
 * off. Numbers are checked with the slider range parser used elsewhere. Exactly one manifest must
 * remain at the end.
 */
#include "cli/batchcommandline.h"

#include "base/translate.h"
#include "cli/clioptions.h"
#include "cli/commandline.h"
#include "cli/messagevalue.h"

#include <stdexcept>

namespace {

// Marked noreturn, so callers such as wholeNumberOption need no return after the call.
[[noreturn]] void usageError(const QString &message) { throw UsageError(message.toStdString()); }

// More rows at once than this only adds threads that wait for each other.
constexpr int maximumJobs = 1024;

int wholeNumberOption(const QString &name, const QString &text, int minimum, int maximum)
{
    // Reuses the slider parser for a plain number through a nameless range with no field; with
    // range 1 to 1024, "2000" gives no value and so an error.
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
    const CliCommandSyntax &syntax = *findCliCommand(QStringLiteral("batch"));
    BatchOptions options;
    QStringList manifests;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Words after "--", words not starting with '-', and a lone "-" are all taken as manifest
        // names.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            manifests.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const QString switchName = takeSwitch(syntax, argument);
        // Returns at once, so arguments after --help are not checked at all.
        if (switchName == QLatin1String("--help")) {
            options.help = true;
            return options;
        }
        // --keep-going and --fail-fast set the same flag, so the one given last wins.
        if (switchName == QLatin1String("--keep-going")) {
            options.failFast = false;
            continue;
        }
        if (switchName == QLatin1String("--fail-fast")) {
            options.failFast = true;
            continue;
        }
        if (switchName == QLatin1String("--skip-existing")) {
            options.skipExisting = true;
            continue;
        }
        // A switch takeSwitch accepted but no branch above handles means the syntax table and this
        // parser disagree.
        if (!switchName.isEmpty())
            throw std::logic_error("no handling for " + switchName.toStdString());

        // "--name value", "--name=value", and "-j N" or "-jN".
        const auto [name, value] = takeOptionWithValue(
            arguments, i,
            [&](const QString &candidate) {
                // Tells takeOptionWithValue which names take a value; "-j" is the short option
                // that may carry its number joined on, as in "-j8".
                const CliOption *option = syntax.find(candidate);
                return option && option->takesValue();
            },
            QStringLiteral("-j"));

        // Comparing the long name lets one branch serve both spellings, "-j" and "--jobs".
        const QString longName = QLatin1String(syntax.find(name)->longName);
        if (longName == QLatin1String("--jobs")) {
            // The minimum of 1 rejects "--jobs 0", even though 0 is the field's own default
            // meaning one job per core.
            options.jobs = wholeNumberOption(name, value, 1, maximumJobs);
        } else if (longName == QLatin1String("--report")) {
            if (value.isEmpty())
                usageError(Translate(QStringLiteral("%1 needs a file name")).arg(name));
            options.report = value;
        } else if (longName == QLatin1String("--shard")) {
            options.shard = value;
        } else if (longName == QLatin1String("--shards")) {
            options.shards = wholeNumberOption(name, value, 1, 1'000'000'000);
        } else if (const SliderOption *slider = findSliderOption(longName)) {
            // Writes the slider default through the option's member pointer; a manifest cell in
            // that column overrides it for its row.
            options.defaults.*(slider->field) = sliderValue(*slider, value);
        } else {
            throw std::logic_error("no handling for " + longName.toStdString());
        }
    }
    // Both no manifest and two manifests are refused, and the message gives the count found.
    if (manifests.size() != 1)
        usageError(Translate(QStringLiteral("batch takes one MANIFEST; %1 given")).arg(manifests.size()));
    options.manifest = manifests.constFirst();
    return options;
}
