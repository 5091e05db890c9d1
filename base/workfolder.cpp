#include "base/workfolder.h"

#include "platform/folderprobe.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withoutTrailingSlash(QString folder)
{
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// Links resolved, so that /usr reached through a link of its own, or /bin on a system where it
// is /usr/bin, still counts.
QString resolved(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

bool isSystemLocation(const QString &programFolder, const QString &installedProgramFolder)
{
    const QString folder = resolved(programFolder);
    if (folder == u"/usr" || folder.startsWith(u"/usr/"))
        return true;
    return !installedProgramFolder.isEmpty() && folder == resolved(installedProgramFolder);
}

}  // namespace

QString ChooseWorkFolder(const QString &programFolder, const QString &appDataFolder, const QString &companyName,
                         const QString &productName, const QString &installedProgramFolder)
{
    if (!isSystemLocation(programFolder, installedProgramFolder) && IsFolderWritable(programFolder))
        return withoutTrailingSlash(programFolder) + u'/';

    // Without a data folder the path would hang off the file system's root, where a user can
    // rarely write; the temporary folder is always there.
    QString home = withoutTrailingSlash(appDataFolder);
    if (home.isEmpty())
        home = withoutTrailingSlash(QDir::tempPath());

    // On a fresh account the data folder itself may not exist yet.
    const QString product = home + u'/' + companyName + u'/' + productName;
    QDir().mkpath(product);
    return product + u'/';
}
