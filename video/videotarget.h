#pragma once
// Where one fade-video export writes, for the window's export and the streamed one alike: the
// encoder's output under a temporary name beside the chosen file, and a private working folder.

#include "platform/replacingfile.h"
#include "platform/temporaryfolder.h"

#include <QString>

#include <memory>

struct FadeVideoJob;

class VideoTarget
{
public:
    // Removes what killed runs left in the work folder and beside the chosen file, then makes the
    // temporary and the folder, so a folder we cannot write to is said before any frame. Throws
    // "Cannot write the video …".
    explicit VideoTarget(const FadeVideoJob &job);

    QString temporaryPath() const { return m_video->temporaryPath(); }
    QString folder() const { return m_folder->path(); }

    // Replaces the chosen file with the checked video. Throws "Cannot write the video …".
    void commit();

private:
    QString m_outputFile;
    std::unique_ptr<ReplacingFile> m_video;
    std::unique_ptr<TemporaryFolder> m_folder;
};
