#include "app/workfolder.h"

#include "platform/folderprobe.h"

#include <QDir>

namespace {

QString withoutTrailingSlash(QString folder)
{
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

}  // namespace

QString ChooseWorkFolder(const QString &programFolder, const QString &appDataFolder, const QString &companyName,
                         const QString &productName)
{
    if (IsFolderWritable(programFolder))
        return withoutTrailingSlash(programFolder) + u'/';

    // Without a data folder the path would hang off the file system's root, where a user can
    // rarely write; the temporary folder is always there.
    QString home = withoutTrailingSlash(appDataFolder);
    if (home.isEmpty())
        home = withoutTrailingSlash(QDir::tempPath());

    const QString company = home + u'/' + companyName;
    const QString product = company + u'/' + productName;
    QDir().mkdir(company);
    QDir().mkdir(product);
    return product + u'/';
}
