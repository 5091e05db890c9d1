// A batch run as a Slurm job array on a one-node Slurm started for the test (tools/slurm-batch):
// every task completes, and every output is the one a batch on this machine makes of the same rows.
// The cluster lives only as long as the script: nothing of it is left running afterwards, even when
// the script is killed outright in the middle of the job. Where Slurm cannot run the tests are
// reported as skipped, with the reason.

#include "support/programrun.h"
#include "support/testfiles.h"
#include "support/waituntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int skippedStatus = 77;

QImage gradient(int width, int height, int seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 3 + seed * 40) % 256, (y * 6 + seed * 20) % 256, (x + y + seed * 90) % 256));
    }
    return picture;
}

QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Every process other than this one that names folder on its command line, works in it or has a
// file in it open, as "pid name".
QStringList processesUsing(const QString &folder)
{
    QStringList found;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        pid.toInt(&isNumber);
        if (!isNumber || pid == self)
            continue;
        const QString proc = QStringLiteral("/proc/") + pid;
        bool uses = contentOf(proc + QStringLiteral("/cmdline")).contains(folder.toUtf8())
                    || isInside(QFileInfo(proc + QStringLiteral("/cwd")).symLinkTarget(), folder);
        const QDir descriptors(proc + QStringLiteral("/fd"));
        for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            uses = uses || isInside(descriptor.symLinkTarget(), folder);
        if (uses)
            found.append(pid + QLatin1Char(' ') + QString::fromUtf8(contentOf(proc + QStringLiteral("/comm"))).trimmed());
    }
    return found;
}

// The script's temporary folder goes into folder/tmp, so that whatever the cluster runs uses folder.
QProcessEnvironment withTemporaryFolderIn(const QString &folder)
{
    QDir(folder).mkdir(QStringLiteral("tmp"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral("/tmp"));
    return environment;
}

// The work folders of clusters in folder/tmp that were not cleaned up.
QStringList clusterFoldersIn(const QString &folder)
{
    return QDir(folder + QStringLiteral("/tmp")).entryList({QStringLiteral("zentrova-slurm.*")}, QDir::Dirs | QDir::Hidden);
}

// The same rows in folder, with their outputs in folder/out.
QString writeManifest(const QString &folder, int pictureRows)
{
    QDir().mkpath(folder + QStringLiteral("/out"));
    QByteArray text = "base,overlay,output,transparency,x,kind\n";
    for (int i = 0; i < pictureRows; ++i)
        text += "../base.png,../overlay.png,out/" + QByteArray::number(i) + ".png," + QByteArray::number(i * 20) + ","
                + QByteArray::number(i * 7) + ",picture\n";
    text += "../base.png,../overlay.png,out/fade.mp4,240,30,video\n";
    const QString manifest = folder + QStringLiteral("/manifest.csv");
    QFile file(manifest);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return manifest;
}

TEST(SlurmBatch, ArrayTasksTogetherMakeEveryRow)
{
    constexpr int pictureRows = 12;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeTestImage(gradient(80, 60, 1), root.filePath(QStringLiteral("base.png")));
    writeTestImage(gradient(50, 40, 2), root.filePath(QStringLiteral("overlay.png")));
    const QString onCluster = writeManifest(root.filePath(QStringLiteral("cluster")), pictureRows);
    const QString onHere = writeManifest(root.filePath(QStringLiteral("here")), pictureRows);

    const ProgramRun slurm = runProgram(QStringLiteral(ZENTROVA_SLURM_BATCH),
                                        {QStringLiteral("--tasks"), QStringLiteral("3"), QStringLiteral(ZENTROVA_CLI), onCluster},
                                        root.path(), withTemporaryFolderIn(root.path()));
    std::cout << slurm.standardOutput.toStdString() << slurm.standardError.toStdString() << std::flush;
    if (slurm.exitCode == skippedStatus)
        GTEST_SKIP() << slurm.standardOutput.section(QStringLiteral("SKIPPED: "), 1).trimmed().toStdString();
    ASSERT_EQ(slurm.exitCode, 0);
    EXPECT_TRUE(slurm.standardOutput.contains(QStringLiteral("every row made exactly once")));
    // Each task's end as slurmctld reports it, without any accounting database.
    for (const char *task : {"task 0 COMPLETED exit 0:0", "task 1 COMPLETED exit 0:0", "task 2 COMPLETED exit 0:0"})
        EXPECT_TRUE(slurm.standardOutput.contains(QLatin1String(task))) << task;
    EXPECT_TRUE(waitUntil([&] { return processesUsing(root.path()).isEmpty(); }, 10s))
        << processesUsing(root.path()).join(u',').toStdString();
    EXPECT_TRUE(clusterFoldersIn(root.path()).isEmpty());

    const ProgramRun here = runProgram(QStringLiteral(ZENTROVA_CLI), {QStringLiteral("batch"), onHere});
    ASSERT_EQ(here.exitCode, 0) << here.standardError.toStdString();
    QStringList outputs{QStringLiteral("fade.mp4")};
    for (int i = 0; i < pictureRows; ++i)
        outputs.append(QStringLiteral("%1.png").arg(i));
    for (const QString &name : outputs) {
        const QByteArray made = contentOf(root.filePath(QStringLiteral("cluster/out/") + name));
        EXPECT_FALSE(made.isEmpty()) << name.toStdString();
        EXPECT_EQ(made, contentOf(root.filePath(QStringLiteral("here/out/") + name))) << name.toStdString();
    }
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("cluster/out"))).entryList(QDir::Files | QDir::Hidden).size(), outputs.size());
}

// SIGKILL gives the script no chance to clean up; its watcher still ends the daemons, the job's
// steps and its tasks, and removes the cluster's folder.
TEST(SlurmBatch, KillingTheScriptMidJobLeavesNothingRunning)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Stands in for zentrova-cli: says it runs, then takes far longer than the test waits.
    const QString task = root.filePath(QStringLiteral("slow-task"));
    QFile script(task);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n: > \"$(dirname \"$0\")/started-$SLURM_ARRAY_TASK_ID\"\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString manifest = writeManifest(root.filePath(QStringLiteral("rows")), 2);

    QProcess slurm;
    slurm.setProcessEnvironment(withTemporaryFolderIn(root.path()));
    slurm.setWorkingDirectory(root.path());
    slurm.start(QStringLiteral(ZENTROVA_SLURM_BATCH), {QStringLiteral("--tasks"), QStringLiteral("2"), task, manifest});
    ASSERT_TRUE(slurm.waitForStarted());
    const auto bothRunning = [&] {
        return QFile::exists(root.filePath(QStringLiteral("started-0"))) && QFile::exists(root.filePath(QStringLiteral("started-1")));
    };
    ASSERT_TRUE(waitUntil([&] { return bothRunning() || slurm.state() != QProcess::Running; }, 120s));
    if (!bothRunning()) {
        slurm.waitForFinished();
        const QString said = QString::fromLocal8Bit(slurm.readAllStandardOutput());
        if (slurm.exitCode() == skippedStatus)
            GTEST_SKIP() << said.section(QStringLiteral("SKIPPED: "), 1).trimmed().toStdString();
        FAIL() << "the tasks did not start: " << said.toStdString() << slurm.readAllStandardError().toStdString();
    }
    ASSERT_FALSE(processesUsing(root.path()).isEmpty());

    ::kill(pid_t(slurm.processId()), SIGKILL);
    ASSERT_TRUE(slurm.waitForFinished());
    EXPECT_TRUE(waitUntil([&] { return processesUsing(root.path()).isEmpty(); }, 30s))
        << processesUsing(root.path()).join(u',').toStdString();
    EXPECT_TRUE(waitUntil([&] { return clusterFoldersIn(root.path()).isEmpty(); }, 10s));
}

} // namespace
