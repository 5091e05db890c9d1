/*
 * Tests how ChooseWorkFolder picks the folder for working files. It uses the program's own folder
 * when that folder can be written and is neither a system folder nor the installed one. Otherwise
 * it uses a company and product folder under the given data folder, and failing that one under the
 * temporary folder. IsFolderWritable is tested beside it: a probe file already present makes a
 * folder count as not writable. A folder that is chosen is left empty. Each test works under its
 * own temporary root, and every returned path ends in a slash.
 */
#include "base/workfolder.h"
#include "platform/folderprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class WorkFolderTest : public testing::Test
{
protected:
    // Every path in these tests is built under root, so nothing can run without it.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // mkpath also makes the missing parents. The path comes back without a trailing slash.
    QString makeFolder(const QString &name)
    {
        const QString path = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // On a fresh account the data folder and its parents do not exist yet: every level is made.
    void expectAppDataFolderUsed(const QString &programFolder, const QString &installedFolder = QString())
    {
        const QString appData = root.filePath(u"home/.local/share"_s);
        // Removing home before each call lets one test call this helper several times, each time
        // from an account with no data folder.
        QDir(root.filePath(u"home"_s)).removeRecursively();
        EXPECT_EQ(ChooseWorkFolder(programFolder, appData, u"KESTRANI"_s, u"Zentrova"_s, installedFolder),
                  appData + u"/KESTRANI/Zentrova/"_s);
        EXPECT_TRUE(QFileInfo(appData + u"/KESTRANI/Zentrova"_s).isDir());
    }

    QTemporaryDir root;
};

TEST_F(WorkFolderTest, WritableProgramFolderIsUsedAndLeftClean)
{
    const QString program = makeFolder(u"program"_s);
    const QString appData = root.filePath(u"appdata"_s);
    // With or without a trailing slash, the result has exactly one.
    for (const QString &given : {program, program + u'/'}) {
        EXPECT_EQ(ChooseWorkFolder(given, appData, u"KESTRANI"_s, u"Zentrova"_s), program + u'/');
        // Hidden and system entries are counted too, so no probe file may be left behind.
        EXPECT_TRUE(QDir(program).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
    // The data folder is not even created when the program folder is used.
    EXPECT_FALSE(QFileInfo::exists(appData));
}

TEST_F(WorkFolderTest, ExistingProbeFileCountsAsNotWritable)
{
    const QString program = makeFolder(u"program"_s);
    // A file under the probe's name is already there. The check must then refuse the folder and
    // leave the file as it is.
    QFile probe(program + u"/chk.tmp"_s);
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.write("someone else's");
    probe.close();

    EXPECT_FALSE(IsFolderWritable(program));
    expectAppDataFolderUsed(program);
    // The file belongs to whoever made it.
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    EXPECT_EQ(probe.readAll(), "someone else's");
}

TEST_F(WorkFolderTest, ReadOnlyProgramFolderFallsBackToAppData)
{
    const QString program = makeFolder(u"program"_s);
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile tryWrite(program + u"/try"_s);
    // Writing fails only if this user is bound by the mode bits. Owner write is restored in both
    // cases so the folder can be cleaned up.
    const bool permissionsHold = !tryWrite.open(QIODevice::WriteOnly);
    tryWrite.remove();
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    if (permissionsHold) {
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        expectAppDataFolderUsed(program);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else {
        // A superuser writes through permissions; a folder below a plain file stops everyone.
        QFile blocker(root.filePath(u"plainfile"_s));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder under a plain file can be neither created nor written, whatever the user.
        expectAppDataFolderUsed(blocker.fileName() + u"/program"_s);
    }
}

// An installed program keeps its folder clean even where it may write (run as root, say).
TEST_F(WorkFolderTest, SystemAndInstalledProgramFoldersAreNeverUsed)
{
    expectAppDataFolderUsed(u"/usr/bin"_s);
    expectAppDataFolderUsed(u"/usr/local/bin/"_s);

    const QString installed = makeFolder(u"opt/zentrova/bin"_s);
    ASSERT_TRUE(IsFolderWritable(installed));
    expectAppDataFolderUsed(installed, installed + u'/');
    // "/../bin" leads back to the installed folder, so paths are compared after resolving them.
    expectAppDataFolderUsed(installed + u"/../bin"_s, installed);
    EXPECT_TRUE(QDir(installed).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    // A portable copy elsewhere still works in its own folder.
    const QString portable = makeFolder(u"portable"_s);
    // The installed folder is named, but this one differs from it, so the program's own folder is
    // used.
    EXPECT_EQ(ChooseWorkFolder(portable, root.filePath(u"unused"_s), u"KESTRANI"_s, u"Zentrova"_s, installed), portable + u'/');
}

TEST_F(WorkFolderTest, MissingAppDataFolderFallsBackToTheTemporaryFolder)
{
    // The program folder does not exist and no data folder is given, so only the temporary folder
    // is left.
    const QString blockedProgram = root.filePath(u"does/not/exist"_s);
    // A company folder of our own inside the temporary folder, so the test leaves nothing behind.
    QTemporaryDir company(QDir::tempPath() + u"/workfolder-test-XXXXXX"_s);
    ASSERT_TRUE(company.isValid());
    const QString companyName = QFileInfo(company.path()).fileName();

    // For example, with the temporary folder /tmp and company name workfolder-test-abc123, the
    // result is /tmp/workfolder-test-abc123/Zentrova/.
    const QString expected = QDir::tempPath() + u'/' + companyName + u"/Zentrova/"_s;
    EXPECT_EQ(ChooseWorkFolder(blockedProgram, QString(), companyName, u"Zentrova"_s), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

}  // namespace
