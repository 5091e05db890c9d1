#pragma once
// Removes, behind the window, what runs that ended before they could clean up left in the work
// folder and beside the last video: the frames of one export take hundreds of megabytes at full HD,
// so a window that closes during an export goes at once and whatever it could not remove before the
// program ended is removed here, at the next start, without holding the window up. Files of a run
// that is still going are left alone.

#include <QStringList>

#include <thread>

class WorkFolderCleanup
{
public:
    // Starts at once, on a thread of its own, in each of folders (empty ones are skipped).
    explicit WorkFolderCleanup(const QStringList &folders);
    // Waits until the removal is done.
    ~WorkFolderCleanup();
    WorkFolderCleanup(const WorkFolderCleanup &) = delete;
    WorkFolderCleanup &operator=(const WorkFolderCleanup &) = delete;

private:
    std::thread m_thread;
};
