#pragma once
// The command line of zentrova-cli batch: the manifest, how many rows run at once, what a failure
// does, resuming, the report file, the shard, and slider defaults for the manifest's empty cells.

#include "compositing/previewcomposer.h"

#include <QString>
#include <QStringList>

struct BatchOptions {
    bool help = false;
    QString manifest;
    SliderPositions defaults;
    int jobs = 0;               // rows at once; 0 for one per core
    bool failFast = false;      // stop starting rows after the first failure
    bool skipExisting = false;  // leave rows alone whose output file exists
    QString report;             // JSON lines, one per row; empty for none
    QString shard;              // --shard K/N as given
    qint64 shards = 0;          // --shards N, for a Kubernetes completion index
};

// arguments come after the word "batch". Throws UsageError.
BatchOptions parseBatchCommandLine(const QStringList &arguments);

