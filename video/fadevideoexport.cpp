#include "video/fadevideoexport.h"

#include "video/consolerunner.h"
#include "video/encodercommand.h"
#include "video/encodercopy.h"
#include "video/framefiles.h"

namespace {

bool encode(const FadeVideoJob &job, ConsoleLog &log)
{
    try {
        const int status = RunConsoleCommand(EncoderCommand(job.outputFile), job.workFolder, log);
        if (status == 0)
            return true;
        log.appendLine(status < 0 ? QStringLiteral("The encoder could not be started or was stopped.")
                                  : QStringLiteral("The encoder failed with exit status %1.").arg(status));
    } catch (...) {
        // Reported as a failed export; the frames are still removed.
    }
    return false;
}

} // namespace

bool ExportFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log)
{
    // Frames left by an interrupted export would otherwise be read after this export's last one.
    removeFrames(job.workFolder);
    try {
        int number = 1;
        for (int transparency = job.maximum; transparency >= job.position; --transparency, ++number) {
            hooks.setTransparency(transparency);
            hooks.processEvents();
            writeFrame(hooks.currentPicture(), frameFileName(job.workFolder, number));
        }
        copyEncoderToWorkFolder(job.programFolder, job.workFolder);
    } catch (...) {
        removeFrames(job.workFolder);
        throw;
    }
    const bool encoded = encode(job, log);
    removeFrames(job.workFolder);
    return encoded;
}
