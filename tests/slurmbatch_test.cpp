// A batch run as a Slurm job array on a one-node Slurm started for the test (tools/slurm-batch):
// every task completes, and every output is the one a batch on this machine makes of the same rows.
// Where Slurm cannot run the test is reported as skipped, with the reason.

#include "support/programrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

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
                                        root.path());
    std::cout << slurm.standardOutput.toStdString() << slurm.standardError.toStdString() << std::flush;
    if (slurm.exitCode == 77)
        GTEST_SKIP() << slurm.standardOutput.section(QStringLiteral("SKIPPED: "), 1).trimmed().toStdString();
    ASSERT_EQ(slurm.exitCode, 0);
    EXPECT_TRUE(slurm.standardOutput.contains(QStringLiteral("every row made exactly once")));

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

} // namespace
