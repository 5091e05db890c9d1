/*
 * Runs the batch command: parses the words after "batch", reads the manifest once to count this
 * shard's rows, then opens it again and runs the rows, handing each finished row to the report and
 * the progress line. The exit status checks interruption first, then a report error, then failed
 * rows. Usage and manifest errors become the usage status; any other exception becomes the failure
 * status.
 */
#include "cli/batchcommand.h"

#include "base/translate.h"
#include "cli/batchcommandline.h"
#include "cli/batchmanifest.h"
#include "cli/batchprogress.h"
#include "cli/batchreport.h"
#include "cli/batchrun.h"
#include "cli/clirunner.h"
#include "cli/commandline.h"
#include "cli/helptext.h"
#include "platform/interruption.h"
#include "platform/terminal.h"

#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    // Text is converted to the local 8-bit encoding and flushed at once, so lines on stdout and
    // stderr appear in the order they were written.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Reads the whole manifest once before anything is made, so that a bad line at the end stops
// the batch before its first row rather than after hours of work. Returns the rows of the shard.
qint64 checkManifest(const BatchOptions &options, const BatchShard &shard)
{
    // This manifest object is thrown away after counting; any bad line throws ManifestError here,
    // before a single row runs.
    BatchManifest manifest(options.manifest, options.defaults);
    BatchRow row;
    qint64 rows = 0;
    while (manifest.next(row)) {
        if (shard.contains(row.index))
            ++rows;
    }
    return rows;
}

int runBatch(const BatchOptions &options)
{
    const BatchShard shard = resolveBatchShard(options.shard, options.shards, QProcessEnvironment::systemEnvironment());
    // The total counts only the rows of this shard, so the progress line and the summary show this
    // machine's share.
    const qint64 total = checkManifest(options, shard);

    BatchReport report(options.report);
    BatchProgress progress(total, standardErrorIsTerminal(), stderr);
    BatchRunSettings settings;
    // With the default of 0, jobs becomes QThread::idealThreadCount().
    settings.jobs = options.jobs > 0 ? options.jobs : QThread::idealThreadCount();
    settings.failFast = options.failFast;
    settings.skipExisting = options.skipExisting;
    settings.shard = shard;

    // A second manifest object starts again after the header, because the first one was read to
    // its end.
    BatchManifest manifest(options.manifest, options.defaults);
    RunBatchRows(manifest, settings, [&](const BatchRowResult &result) {
        report.write(result);
        progress.rowFinished(result);
    });
    progress.finish();
    print(stdout, progress.summary(shard));
    // Interruption is checked before the report error and failures, so an interrupted run always
    // returns CliInterrupted.
    if (interruptionRequested())
        return CliInterrupted;
    if (!report.error().isEmpty()) {
        print(stderr, QStringLiteral("zentrova-cli: ") + report.error() + QLatin1Char('\n'));
        return CliFailed;
    }
    // Skipped rows count as success; only failed rows make the status CliFailed.
    return progress.failed() > 0 ? CliFailed : CliDone;
}

} // namespace

int RunBatchCli(const QStringList &arguments)
{
    try {
        const BatchOptions options = parseBatchCommandLine(arguments);
        if (options.help) {
            print(stdout, helpText());
            return CliDone;
        }
        return runBatch(options);
    } catch (const UsageError &error) {
        print(stderr, QStringLiteral("zentrova-cli: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        print(stderr, Translate(QStringLiteral("Try \"zentrova-cli --help\" for more information.\n")));
        return CliUsageError;
    } catch (const ManifestError &error) {
        print(stderr, QStringLiteral("zentrova-cli: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        return CliUsageError;
    } catch (const std::exception &error) {
        print(stderr, QStringLiteral("zentrova-cli: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n'));
        return CliFailed;
    }
}
