#pragma once
// zentrova-cli batch: a manifest of pictures and videos made row by row, several at once, with a
// progress line, a summary, an optional report, resuming, and a share of the rows per machine.

#include <QStringList>

// arguments come after the word "batch". Returns the exit status: 0 every row done or skipped,
// 1 a row failed, 2 the command line or the manifest is wrong (nothing is made then), or
// CliInterrupted after an interruption, once the running rows have cleaned up.
int RunBatchCli(const QStringList &arguments);
