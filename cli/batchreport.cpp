/*
 * Writes a batch report as JSON Lines. The constructor opens and truncates the named file, or
 * leaves it closed when the name is empty. Each write appends one compact object and a newline,
 * then flushes. The first failed write is kept in m_error and stops every later write, so the
 * report ends at its last whole line.
 */
#include "cli/batchreport.h"

#include "base/translate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {

// Interrupted leaves the switch to share the final return, which also covers any value outside the
// four named ones.
QString statusName(BatchRowStatus status)
{
    switch (status) {
    case BatchRowStatus::Done:
        return QStringLiteral("done");
    case BatchRowStatus::Skipped:
        return QStringLiteral("skipped");
    case BatchRowStatus::Failed:
        return QStringLiteral("failed");
    case BatchRowStatus::Interrupted:
        break;
    }
    return QStringLiteral("interrupted");
}

} // namespace

BatchReport::BatchReport(const QString &fileName)
    : m_file(fileName)
{
    if (fileName.isEmpty())
        return;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(Translate(QStringLiteral("Cannot write the report \"%1\": %2"))
                                     .arg(fileName, m_file.errorString())
                                     .toStdString());
}

void BatchReport::write(const BatchRowResult &result)
{
    // A closed file (no report asked for) or an earlier failure makes this a no-op.
    if (!m_file.isOpen() || !m_error.isEmpty())
        return;
    const QJsonObject line{
        {QStringLiteral("row"), result.index},
        {QStringLiteral("line"), result.line},
        {QStringLiteral("output"), result.output},
        {QStringLiteral("status"), statusName(result.status)},
        {QStringLiteral("message"), result.message},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(result.warnings)},
        {QStringLiteral("seconds"), result.seconds},
    };
    // Flushed line by line: whoever reads the report meanwhile, or after a crash, sees whole lines.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (m_file.write(text) != text.size() || !m_file.flush())
        m_error = Translate(QStringLiteral("Cannot write the report \"%1\": %2")).arg(m_file.fileName(), m_file.errorString());
}
