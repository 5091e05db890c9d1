#pragma once
// The manifest of a batch: CSV with a header line naming the columns (base, overlay, output, and
// optionally transparency, zoom, x, y, kind and quality), one picture or video per row. It is read one row
// at a time, so its length costs no memory.

#include "cli/commandline.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

struct BatchRow {
    qint64 index = -1;   // counted from 0 after the header; the number sharding works with
    qint64 line = 0;     // the manifest line the row starts on
    CliRequest request;  // Compose or Video, with paths resolved against the manifest's folder
};

// A manifest that cannot be read, or a row that does not say what to do. The message names the
// manifest and, where there is one, the line and column at fault.
class ManifestError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BatchManifest
{
public:
    // defaults fill the slider columns that a manifest leaves out or leaves empty, defaultQuality
    // the quality column (0: the writer's default). Reads the header; throws ManifestError when
    // the file cannot be opened or the header is wrong.
    BatchManifest(const QString &fileName, const SliderPositions &defaults, int defaultQuality = 0);

    // The next row, or false at the end. Blank lines are no rows. Throws ManifestError.
    bool next(BatchRow &row);

private:
    enum class Column { Base, Overlay, Output, Transparency, Zoom, X, Y, Kind, Quality };

    // One record of fields, following quoted fields across line breaks; false at the end.
    bool readRecord(QStringList &fields);
    [[noreturn]] void fail(qint64 line, int column, const QString &message) const;
    QString path(const QString &cell, int column) const;

    QString m_fileName;
    QFile m_file;
    QDir m_folder;
    SliderPositions m_defaults;
    int m_defaultQuality = 0;
    std::vector<Column> m_columns;   // by position in the header
    QStringList m_names;             // the header's names, for messages
    qint64 m_line = 0;               // last line read
    qint64 m_recordLine = 0;         // line the current record starts on
    qint64 m_rows = 0;
};
