#include "cli/batchrun.h"

#include "base/translate.h"
#include "cli/clipictures.h"
#include "cli/composecommand.h"
#include "cli/videocommand.h"
#include "cli/videoprogress.h"
#include "platform/interruption.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <mutex>

BatchRowResult MakeBatchRow(const BatchRow &row, bool skipExisting, RepeatedPictures *repeated)
{
    BatchRowResult result;
    result.index = row.index;
    result.line = row.line;
    result.output = row.request.output;
    QElapsedTimer clock;
    clock.start();
    // Outputs are written whole or not at all, so an existing one is a finished one.
    if (skipExisting && QFileInfo(row.request.output).isFile()) {
        result.status = BatchRowStatus::Skipped;
        result.message = Translate(QStringLiteral("the output exists"));
        return result;
    }
    const CliWarnings warn = [&result](const QString &warning) { result.warnings.append(warning); };
    try {
        if (row.request.command == CliCommand::Video) {
            // Silent: one progress line for the whole batch, not one per video.
            VideoProgress progress(false, stderr);
            RunVideoCommand(row.request, progress, warn);
        } else {
            RunComposeCommand(row.request, warn, repeated);
        }
        result.status = BatchRowStatus::Done;
    } catch (const Interrupted &) {
        result.status = BatchRowStatus::Interrupted;
    } catch (const std::exception &error) {
        result.status = BatchRowStatus::Failed;
        result.message = QString::fromUtf8(error.what());
    }
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

void RunBatchRows(BatchManifest &manifest, const BatchRunSettings &settings,
                  const std::function<void(const BatchRowResult &)> &finished)
{
    // Worked out once here: the video command asks for it on every row, from the workers.
    QCoreApplication::applicationDirPath();

    // Rows often share a picture (one logo over many photos): it is decoded once for all of them.
    RepeatedPictures repeated;
    QThreadPool pool;
    pool.setMaxThreadCount(settings.jobs);
    // As many rows wait as run; a free worker never waits for the manifest to be read.
    QSemaphore waiting(2 * settings.jobs);
    std::mutex finishing;
    std::atomic<bool> failed{false};
    std::atomic<bool> abandoned{false};
    const auto stopping = [&] { return interruptionRequested() || abandoned.load() || (settings.failFast && failed.load()); };

    std::exception_ptr readError;
    try {
        BatchRow row;
        while (!stopping() && manifest.next(row)) {
            if (!settings.shard.contains(row.index))
                continue;
            waiting.acquire();
            pool.start([&, row] {
                if (!stopping()) {
                    const BatchRowResult result = MakeBatchRow(row, settings.skipExisting, &repeated);
                    if (result.status == BatchRowStatus::Failed)
                        failed = true;
                    const std::lock_guard lock(finishing);
                    finished(result);
                }
                waiting.release();
            });
        }
    } catch (...) {
        // Rows already started still end properly before the error is told.
        readError = std::current_exception();
        abandoned = true;
    }
    pool.waitForDone();
    if (readError)
        std::rethrow_exception(readError);
}
