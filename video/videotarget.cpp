/*
 * Turns any std::runtime_error from making the export's temporary file and work folder, or from
 * replacing the chosen file, into one translated message that names the chosen file.
 */
#include "video/videotarget.h"

#include "base/translate.h"
#include "platform/ownerlock.h"
#include "video/fadevideoexport.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

[[noreturn]] void failToWrite(const QString &fileName, const QString &reason)
{
    throw std::runtime_error(
        Translate(QStringLiteral("Cannot write the video \"%1\": %2")).arg(fileName, reason).toStdString());
}

} // namespace

VideoTarget::VideoTarget(const FadeVideoJob &job)
    : m_outputFile(job.outputFile)
{
    removeAbandonedTemporaries(job.workFolder);
    removeAbandonedTemporaries(QFileInfo(job.outputFile).absolutePath());
    try {
        m_video = std::make_unique<ReplacingFile>(job.outputFile);
        m_folder = std::make_unique<TemporaryFolder>(job.workFolder);
    } catch (const std::runtime_error &error) {
        // The underlying error's text becomes the reason, so a folder failure is still reported
        // under the video's name.
        failToWrite(job.outputFile, QString::fromUtf8(error.what()));
    }
}

void VideoTarget::commit()
{
    try {
        m_video->commit();
    } catch (const std::runtime_error &error) {
        failToWrite(m_outputFile, QString::fromUtf8(error.what()));
    }
}
