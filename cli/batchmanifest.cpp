/*
 * Reads a batch manifest as CSV, one record at a time. The constructor accepts only a regular
 * file, reads the header and maps each name to a Column. next() skips blank records and turns each
 * remaining one into a CliRequest that starts from the slider defaults. readRecord() handles
 * quoting, line breaks inside quotes, CRLF endings, UTF-8 decoding and the size limit; path()
 * resolves names against the manifest's folder; fail() throws ManifestError. m_line and
 * m_recordLine are shared by readRecord and fail so that messages point at the right line.
 */
#include "cli/batchmanifest.h"

#include "base/translate.h"
#include "cli/messagevalue.h"
#include "compositing/graphicsaver.h"
#include "platform/regularfile.h"

#include <QStringDecoder>

#include <iterator>

#include <optional>

namespace {

// A longer record is no manifest row but a runaway quote or a file of another kind; stopping
// there keeps the memory a row may take bounded.
constexpr qint64 maximumRecordBytes = 1 << 20;

// A header name and, for a slider column, the option whose range and field that column's cells
// use.
struct ColumnName {
    const char *name;
    const char *sliderOption;   // for the slider columns
};

// In the order of the Column enumeration.
constexpr ColumnName columnNames[] = {
    {"base", nullptr},          {"overlay", nullptr}, {"output", nullptr}, {"transparency", "--transparency"},
    {"zoom", "--zoom"},         {"x", "--x"},         {"y", "--y"},         {"kind", nullptr},
};

} // namespace

// The folder is made absolute here, so relative cells resolve the same way wherever the process is
// started.
BatchManifest::BatchManifest(const QString &fileName, const SliderPositions &defaults)
    : m_fileName(fileName)
    , m_folder(QFileInfo(fileName).absoluteDir())
    , m_defaults(defaults)
{
    // Only a regular file: a FIFO or a device would hang the batch or never end.
    OpenedFile opened = OpenRegularFile(fileName);
    switch (opened.kind) {
    case OpenedFile::Kind::Regular:
        break;
    case OpenedFile::Kind::Folder:
        throw ManifestError(Translate(QStringLiteral("\"%1\" is a folder, not a manifest")).arg(fileName).toStdString());
    case OpenedFile::Kind::Other:
        throw ManifestError(Translate(QStringLiteral("\"%1\" is not a regular file")).arg(fileName).toStdString());
    case OpenedFile::Kind::Failed:
        throw ManifestError(Translate(QStringLiteral("Cannot read the manifest \"%1\": %2")).arg(fileName, opened.error).toStdString());
    }
    // release() hands the descriptor to QFile, and AutoCloseHandle makes QFile close it.
    if (!m_file.open(opened.fd.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw ManifestError(Translate(QStringLiteral("Cannot read the manifest \"%1\": %2"))
                                .arg(fileName, m_file.errorString())
                                .toStdString());
    QStringList header;
    if (!readRecord(header))
        fail(1, 0, Translate(QStringLiteral("the header line is missing")));
    // A byte order mark, as some spreadsheet programs write, is no part of the first name.
    if (!header.isEmpty() && header.first().startsWith(QChar(0xFEFF)))
        header.first().remove(0, 1);

    bool seen[std::size(columnNames)] = {};
    for (qsizetype i = 0; i < header.size(); ++i) {
        // Names are matched trimmed and lower-cased, so " Base " is the base column.
        const QString name = header.at(i).trimmed().toLower();
        std::optional<Column> column;
        // The index c becomes a Column directly, which holds only while columnNames follows the
        // enumeration's order.
        for (size_t c = 0; c < std::size(columnNames); ++c) {
            if (name == QLatin1String(columnNames[c].name))
                column = Column(c);
        }
        if (!column)
            fail(m_recordLine, int(i + 1),
                 Translate(QStringLiteral("unknown column \"%1\": use base, overlay, output, transparency, zoom, x, y or kind"))
                     .arg(valueForMessage(header.at(i))));
        // A name given twice is refused, so each cell has a single meaning.
        if (seen[size_t(*column)])
            fail(m_recordLine, int(i + 1), Translate(QStringLiteral("the column \"%1\" is named twice")).arg(valueForMessage(name)));
        seen[size_t(*column)] = true;
        m_columns.push_back(*column);
        m_names.append(name);
    }
    // Only base, overlay and output are required; slider and kind columns may be left out.
    for (const Column required : {Column::Base, Column::Overlay, Column::Output}) {
        if (!seen[size_t(required)])
            fail(m_recordLine, 0,
                 Translate(QStringLiteral("the header has no \"%1\" column")).arg(QLatin1String(columnNames[size_t(required)].name)));
    }
}

bool BatchManifest::next(BatchRow &row)
{
    QStringList fields;
    // A record with a single blank field is a blank or all-space line and is skipped; a line
    // holding only "," has two fields and is not skipped.
    do {
        if (!readRecord(fields))
            return false;
    } while (fields.size() == 1 && fields.first().trimmed().isEmpty());

    // With a three-column header, the row "a,b" fails with "2 fields where the header names 3".
    if (fields.size() != qsizetype(m_columns.size()))
        fail(m_recordLine, 0,
             Translate(QStringLiteral("%1 fields where the header names %2")).arg(fields.size()).arg(m_columns.size()));

    // The index counts every non-blank data row from 0, whatever the shard, so every machine
    // numbers rows the same way.
    row.index = m_rows++;
    row.line = m_recordLine;
    CliRequest &request = row.request;
    // The request is reset so nothing carries over from the previous row; it is Compose unless a
    // kind cell says video.
    request = CliRequest();
    request.command = CliCommand::Compose;
    request.sliders = m_defaults;
    // The header must have an output column, so this is set by the time the format check after the
    // loop uses it to name the cell.
    int outputColumn = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int column = int(i + 1);
        const QString &cell = fields.at(qsizetype(i));
        const QString trimmed = cell.trimmed();
        switch (m_columns[i]) {
        case Column::Base:
            request.base = path(cell, column);
            break;
        case Column::Overlay:
            request.overlay = path(cell, column);
            break;
        case Column::Output:
            request.output = path(cell, column);
            outputColumn = column;
            break;
        case Column::Kind:
            // An empty kind, or "picture" in any case, means compose.
            if (trimmed.isEmpty() || trimmed.compare(QLatin1String("picture"), Qt::CaseInsensitive) == 0)
                request.command = CliCommand::Compose;
            else if (trimmed.compare(QLatin1String("video"), Qt::CaseInsensitive) == 0)
                request.command = CliCommand::Video;
            else
                fail(m_recordLine, column, Translate(QStringLiteral("the kind is picture or video, not \"%1\"")).arg(valueForMessage(cell)));
            break;
        default: {
            // An empty cell takes the default, as a missing column does.
            if (trimmed.isEmpty())
                break;
            // For a slider column the table gives the option name, for example "--zoom", whose
            // range and field are used.
            const SliderOption *option = findSliderOption(QLatin1String(columnNames[size_t(m_columns[i])].sliderOption));
            // The trimmed text is parsed, so " 5 " is read as 5.
            const std::optional<int> value = sliderPosition(*option, trimmed);
            if (!value)
                fail(m_recordLine, column,
                     Translate(QStringLiteral("takes a whole number from %1 to %2, not \"%3\""))
                         .arg(option->minimum)
                         .arg(option->maximum)
                         .arg(valueForMessage(cell)));
            request.sliders.*(option->field) = *value;
        }
        }
    }
    // The same check as compose's command line, made before any row runs.
    if (request.command == CliCommand::Compose && exportFormatForFileName(request.output).isEmpty())
        fail(m_recordLine, outputColumn,
             Translate(QStringLiteral("\"%1\" must end in .png, .jpg, .jpeg, .bmp, .tif or .tiff, or the kind must be video"))
                 .arg(valueForMessage(fields.at(outputColumn - 1))));
    // The output format is checked while reading, so the count pass in batch catches a bad
    // extension before any row runs; video rows are not checked here.
    return true;
}

bool BatchManifest::readRecord(QStringList &fields)
{
    // The decoder is created for each record, so an incomplete UTF-8 sequence cannot carry over
    // into the next record; within one record it keeps its state across lines.
    fields.clear();
    QString field;
    bool quoted = false;       // inside a quoted field
    bool afterQuote = false;   // a quoted field has closed; only a comma or the end may follow
    qint64 bytes = 0;
    bool started = false;
    QStringDecoder decoder(QStringDecoder::Utf8);

    for (;;) {
        // Reading at most one byte more than the limit lets an overlong line show up as too long
        // without reading all of it.
        const QByteArray raw = m_file.readLine(maximumRecordBytes + 1);
        if (raw.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError)
                throw ManifestError(Translate(QStringLiteral("Cannot read the manifest \"%1\": %2"))
                                        .arg(m_fileName, m_file.errorString())
                                        .toStdString());
            // End of file before any line of this record means there are no more records.
            if (!started)
                return false;
            // End of file with a quote still open: the record can never be completed.
            if (quoted)
                fail(m_recordLine, int(fields.size() + 1), Translate(QStringLiteral("a quoted field is not closed")));
            // A last line without a newline still forms a record.
            break;
        }
        ++m_line;
        if (!started) {
            started = true;
            // Set only on the first line, so a record spanning several lines is reported where it
            // starts.
            m_recordLine = m_line;
        }
        // Bytes add up over every line of the record; two 600 KB lines inside one quoted field go
        // over the 1 MiB limit.
        bytes += raw.size();
        if (bytes > maximumRecordBytes)
            fail(m_recordLine, 0, Translate(QStringLiteral("the row is longer than %1 bytes")).arg(maximumRecordBytes));

        QString text = decoder.decode(raw);
        // Invalid UTF-8 is reported on the physical line, m_line, not on the line where the record
        // starts.
        if (decoder.hasError())
            fail(m_line, 0, Translate(QStringLiteral("the text is not UTF-8")));
        bool ended = false;
        // Strips "\n" or "\r\n"; a lone "\r" stays part of the text.
        if (text.endsWith(QLatin1Char('\n'))) {
            text.chop(1);
            if (text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            ended = true;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (quoted) {
                // Inside quotes a doubled quote stands for one quote: "a""b" gives a"b; a single
                // quote closes the field.
                if (c != QLatin1Char('"'))
                    field += c;
                else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                    field += text.at(++i);
                else {
                    quoted = false;
                    afterQuote = true;
                }
            } else if (c == QLatin1Char(',')) {
                // A comma ends the field, also right after a closing quote.
                fields.append(field);
                field.clear();
                afterQuote = false;
            } else if (afterQuote) {
                // Anything other than a comma after a closing quote is an error, as in "ab"c.
                fail(m_line, int(fields.size() + 1), Translate(QStringLiteral("text after a closing quote")));
            } else if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
                // A quote opens a quoted field only if nothing but spaces comes before it, and
                // those spaces are dropped; in a"b the quote is ordinary text.
                field.clear();
                quoted = true;
            } else {
                field += c;
            }
        }
        // The record ends at the end of the line unless a quoted field is still open; in that case
        // the newline is kept in the field and reading goes on.
        if (!quoted)
            break;
        // A line break inside quotes belongs to the field.
        if (ended)
            field += QLatin1Char('\n');
    }
    // The last field is always added, so a trailing comma gives an empty last field.
    fields.append(field);
    return true;
}

QString BatchManifest::path(const QString &cell, int column) const
{
    // Only a cell with no characters at all is refused; the cell is used untrimmed.
    if (cell.isEmpty())
        fail(m_recordLine, column, Translate(QStringLiteral("the file name is empty")));
    // The length is measured on the resolved path in the file system's encoding; the message gives
    // maximumPathBytes - 1 as the longest length accepted.
    if (QFile::encodeName(m_folder.filePath(cell)).size() >= maximumPathBytes)
        fail(m_recordLine, column,
             Translate(QStringLiteral("the file name \"%1\" is longer than any the system takes (%2 bytes)"))
                 .arg(valueForMessage(cell))
                 .arg(maximumPathBytes - 1));
    // Relative names are the manifest's, wherever the batch is started from.
    return m_folder.filePath(cell);
}

void BatchManifest::fail(qint64 line, int column, const QString &message) const
{
    QString where = Translate(QStringLiteral("line %1")).arg(line);
    if (column > 0) {
        where += Translate(QStringLiteral(", column %1")).arg(column);
        if (column <= m_names.size())
            where += QStringLiteral(" (%1)").arg(m_names.at(column - 1));
    }
    throw ManifestError(QStringLiteral("\"%1\": %2: %3").arg(m_fileName, where, message).toStdString());
}
