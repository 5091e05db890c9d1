/*
 * Runs removeAbandonedTemporaries on each non-empty folder on one background thread, which the
 * destructor joins.
 */
#include "app/workfoldercleanup.h"

#include "platform/ownerlock.h"

WorkFolderCleanup::WorkFolderCleanup(const QStringList &folders)
    : m_thread([folders] {
        for (const QString &folder : folders) {
            if (!folder.isEmpty())
                removeAbandonedTemporaries(folder);
        }
    })
{
}

WorkFolderCleanup::~WorkFolderCleanup()
{
    m_thread.join();
}
