// zentrova-cli batch run as a separate process: a large batch made exactly as compose and video
// make each row, failures with and without --fail-fast, a bad manifest that stops everything, an
// interrupted batch resumed with --skip-existing, and shards that together make every row once.

#include "cli/clipictures.h"
#include "cli/composecommand.h"
#include "support/mediaprobe.h"
#include "support/programrun.h"
#include "support/qtprinters.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

// This is the program under test, at the path the ZENTROVA_CLI macro gives. Most runs here start
// it as a separate process.
const QString cliProgram = QStringLiteral(ZENTROVA_CLI);

// The rows made here for comparison need what zentrova-cli has: a GUI application object, which
// also settles the resolution that JPEG files record.
class GuiApplication : public testing::Environment
{
public:
    void SetUp() override
    {
        // argc and argv are static because QGuiApplication keeps references to them for its whole
        // life.
        static int argc = 1;
        static char name[] = "batchcommand_test";
        static char *argv[] = {name, nullptr};
        m_application = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The application object is destroyed after the last test.
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_application;
};
// gtest takes ownership of the environment. The constant exists only so the registration runs
// during static initialisation.
const testing::Environment *const guiApplication = testing::AddGlobalTestEnvironment(new GuiApplication);

// Builds a deterministic picture whose channels wrap at 256, with the seed shifting them so each
// file differs. For example, at x = 10 with seed 1, red is (40 + 50) % 256 = 90.
QImage gradient(int width, int height, int seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 4 + seed * 50) % 256, (y * 5 + seed * 30) % 256, (x * y + seed * 70) % 256));
    }
    return picture;
}

// Returns an empty array when the file cannot be opened, so a missing output reads as no content.
QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeText(const QString &fileName, const QByteArray &text)
{
    // Parent folders are made first, so a manifest can go into a folder that does not exist yet.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    // A failed open only returns from this helper; the calling test goes on, already marked
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The report's lines, by row.
std::multimap<qint64, QJsonObject> readReport(const QString &fileName)
{
    // A multimap is used so that a row reported twice shows up as a count of two instead of
    // overwriting the first.
    std::multimap<qint64, QJsonObject> rows;
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        EXPECT_TRUE(line.endsWith('\n'));
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        EXPECT_TRUE(object.contains(QStringLiteral("seconds"))) << line.toStdString();
        // A line without a row number is filed under -1, which matches no real row.
        rows.emplace(object.value(QStringLiteral("row")).toInteger(-1), object);
    }
    return rows;
}

// Each test gets a fresh temporary root. Its pics folder holds three 64 × 48 bases, and two 40 ×
// 30 overlays made from seeds 5 and 6. path() resolves names in that root.
class BatchCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(path("pics"));
        for (int i = 0; i < 3; ++i)
            writeTestImage(gradient(64, 48, i), path(QStringLiteral("pics/base%1.png").arg(i)));
        for (int i = 0; i < 2; ++i)
            writeTestImage(gradient(40, 30, i + 5), path(QStringLiteral("pics/overlay%1.png").arg(i)));
    }

    QString path(const QString &name) const { return root.filePath(name); }

    // Runs from the temporary folder's root, so the manifest's relative names are not ours.
    ProgramRun batch(const QStringList &arguments,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) const
    {
        return runProgram(cliProgram, QStringList{QStringLiteral("batch")} + arguments, root.path(), environment);
    }

    // A manifest in folder of rows picture rows: base, overlay and sliders varied, some cells empty.
    QString pictureManifest(const QString &folder, int rows) const
    {
        // Cells name pictures with ../ because they are read relative to the manifest's folder,
        // one level below the root.
        QByteArray text = "output,base,overlay,transparency,zoom,x,y\n";
        const char *extensions[] = {"png", "bmp", "jpg"};
        for (int i = 0; i < rows; ++i) {
            // Every seventh row, row 0 included, leaves transparency empty, and every eleventh
            // leaves zoom empty. The others stay in range: i × 37 % 251 runs from 0 to 250, and 50
            // + i × 13 % 200 runs from 50 to 249.
            const QByteArray transparency = i % 7 == 0 ? QByteArray() : QByteArray::number(i * 37 % 251);
            const QByteArray zoom = i % 11 == 0 ? QByteArray() : QByteArray::number(50 + i * 13 % 200);
            // Worked row 7: out/7.bmp from base1 and overlay1, with transparency empty, zoom 50 +
            // 91 = 141, x 7 and y 49.
            text += "out/" + QByteArray::number(i) + "." + extensions[i % 3] + ",../pics/base" + QByteArray::number(i % 3)
                    + ".png,../pics/overlay" + QByteArray::number(i % 2) + ".png," + transparency + "," + zoom + ","
                    + QByteArray::number(i % 50) + "," + QByteArray::number(i * 7 % 60) + "\n";
        }
        const QString manifest = path(folder + QStringLiteral("/manifest.csv"));
        writeText(manifest, text);
        return manifest;
    }

    // What compose makes of row i of pictureManifest, with --transparency 60 --zoom 120 given.
    CliRequest pictureRow(const QString &folder, int i) const
    {
        // Mirrors pictureManifest cell for cell with absolute paths, so the two must change
        // together.
        const char *extensions[] = {"png", "bmp", "jpg"};
        CliRequest request;
        request.command = CliCommand::Compose;
        request.base = path(QStringLiteral("pics/base%1.png").arg(i % 3));
        request.overlay = path(QStringLiteral("pics/overlay%1.png").arg(i % 2));
        request.output = path(QStringLiteral("%1/out/%2.%3").arg(folder).arg(i).arg(QLatin1String(extensions[i % 3])));
        // Empty cells take the command-line values: transparency 60 for rows 0, 7, 14 and on, and
        // zoom 120 for rows 0, 11, 22 and on.
        request.sliders.transparency = i % 7 == 0 ? 60 : i * 37 % 251;
        request.sliders.zoom = i % 11 == 0 ? 120 : 50 + i * 13 % 200;
        request.sliders.x = i % 50;
        request.sliders.y = i * 7 % 60;
        return request;
    }

    QTemporaryDir root;
};

TEST_F(BatchCommand, EveryRowIsWhatComposeAndVideoMake)
{
    constexpr int pictureRows = 500;
    constexpr int videoRows = 10;
    const QString manifest = pictureManifest(QStringLiteral("jobs"), pictureRows);
    // Video rows appended: a kind column is added to the header and picture rows leave it empty.
    QByteArray text = contentOf(manifest);
    // A comma added to every line gives the picture rows an empty kind. The header's extra comma
    // is then taken back, turning "kind," into "kind".
    text.replace("output,base,overlay,transparency,zoom,x,y\n", "output,base,overlay,transparency,zoom,x,y,kind\n");
    text.replace("\n", ",\n");
    text.replace("kind,\n", "kind\n");
    // Video rows use transparency 236 to 245, an empty zoom that the option fills with 120, and
    // offset 10, 20. Row 0 is WebM and the others are MP4.
    for (int i = 0; i < videoRows; ++i)
        text += "video/" + QByteArray::number(i) + (i == 0 ? ".webm" : ".mp4") + ",../pics/base" + QByteArray::number(i % 3)
                + ".png,../pics/overlay1.png," + QByteArray::number(236 + i) + ",,10,20,video\n";
    writeText(manifest, text);
    QDir().mkpath(path(QStringLiteral("jobs/out")));
    QDir().mkpath(path(QStringLiteral("jobs/video")));

    // Both option spellings appear, a separate value and --zoom=120, with two rows made in
    // parallel.
    const ProgramRun run = batch({manifest, QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("--transparency"), QStringLiteral("60"),
                                  QStringLiteral("--zoom=120"), QStringLiteral("--report"), path(QStringLiteral("report.jsonl"))});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
    // 500 pictures and 10 videos make 510 rows, all done. Whatever follows "in" varies and is not
    // compared.
    EXPECT_TRUE(run.standardOutput.startsWith(QStringLiteral("510 rows: 510 done, 0 skipped, 0 failed, in "))) << run.standardOutput.toStdString();

    for (int i = 0; i < pictureRows; ++i) {
        const CliRequest request = pictureRow(QStringLiteral("jobs"), i);
        // The same request is composed in this process into one file per extension, reused each
        // row; the batch's file must match it byte for byte.
        CliRequest alone = request;
        alone.output = path(QStringLiteral("alone.") + QFileInfo(request.output).suffix());
        RunComposeCommand(alone);
        // ASSERT stops at the first row that differs and names it.
        ASSERT_EQ(contentOf(request.output), contentOf(alone.output)) << "row " << i;
    }
    for (int i = 0; i < videoRows; ++i) {
        const QString output = path(QStringLiteral("jobs/video/%1.%2").arg(i).arg(QLatin1String(i == 0 ? "webm" : "mp4")));
        const QString alone = path(QStringLiteral("alone.") + QFileInfo(output).suffix());
        // Each video row is repeated by a separate video command with the same cells, and the
        // batch's zoom spelled out.
        const ProgramRun video = runProgram(cliProgram, {QStringLiteral("video"), path(QStringLiteral("pics/base%1.png").arg(i % 3)),
                                                         path(QStringLiteral("pics/overlay1.png")), QStringLiteral("-o"), alone,
                                                         QStringLiteral("--transparency"), QString::number(236 + i),
                                                         QStringLiteral("--zoom"), QStringLiteral("120"), QStringLiteral("--x"),
                                                         QStringLiteral("10"), QStringLiteral("--y"), QStringLiteral("20")});
        ASSERT_EQ(video.exitCode, 0) << video.standardError.toStdString();
        const QByteArray made = contentOf(output);
        EXPECT_FALSE(made.isEmpty()) << output.toStdString();
        // MP4 rows are compared byte for byte; only row 0, the WebM one, is compared by what it
        // shows.
        if (i > 0) {
            EXPECT_EQ(made, contentOf(alone)) << output.toStdString();
            continue;
        }
        // WebM files carry a random segment id, so the two are compared by what they show.
        EXPECT_EQ(videoCodec(output), videoCodec(alone));
        EXPECT_DOUBLE_EQ(videoDuration(output), videoDuration(alone));
        EXPECT_EQ(lastVideoFrame(output), lastVideoFrame(alone));
    }

    const auto report = readReport(path(QStringLiteral("report.jsonl")));
    // There must be exactly one report line per row, 510 in all.
    ASSERT_EQ(report.size(), size_t(pictureRows + videoRows));
    for (qint64 row = 0; row < pictureRows + videoRows; ++row) {
        ASSERT_EQ(report.count(row), 1u) << row;
        const QJsonObject &line = report.find(row)->second;
        EXPECT_EQ(line.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
        EXPECT_EQ(line.value(QStringLiteral("line")).toInteger(), row + 2);
    }
    // The report's output is the absolute path the cell resolves to from the manifest's folder.
    EXPECT_EQ(report.find(3)->second.value(QStringLiteral("output")).toString(), pictureRow(QStringLiteral("jobs"), 3).output);
}

// As people write them: the manifest and the report named relative to the current folder, the
// manifest's cells relative to the manifest's folder, with spaces, below and above it. Every row
// is written where its name says, pictures and videos, and decodes to what its row asks for.
TEST_F(BatchCommand, RelativeNamesAreTheManifestsAndTheCurrentFolders)
{
    // A folder name with a space, used as the current folder for the run.
    const QString here = path(QStringLiteral("work here"));
    QDir().mkpath(here + QStringLiteral("/jobs/sub dir"));
    QDir().mkpath(here + QStringLiteral("/jobs/clips"));
    QImage flat(48, 32, QImage::Format_RGB32);
    flat.fill(QColor(10, 200, 30));
    writeTestImage(flat, here + QStringLiteral("/flat base.png"));
    // The columns come in a different order from the other manifests, with kind spelled out. From
    // jobs, ../flat base.png is here/flat base.png, and ../../pics reaches the root's pictures.
    writeText(here + QStringLiteral("/jobs/list.csv"), "base,overlay,output,kind,transparency\n"
                                                      "../flat base.png,../../pics/overlay0.png,a.png,picture,0\n"
                                                      "../flat base.png,../../pics/overlay0.png,sub dir/b c.jpg,picture,0\n"
                                                      "../flat base.png,../../pics/overlay0.png,clips/fade.webm,video,245\n"
                                                      "../flat base.png,../../pics/overlay0.png,../above.mp4,video,245\n");
    // The manifest and the report are named relative to here. -j2 joins the number to the option.
    const ProgramRun run = runProgram(cliProgram, {QStringLiteral("batch"), QStringLiteral("jobs/list.csv"), QStringLiteral("-j2"),
                                                   QStringLiteral("--report"), QStringLiteral("report.jsonl")},
                                      here);
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.startsWith(QStringLiteral("4 rows: 4 done, 0 skipped, 0 failed"))) << run.standardOutput.toStdString();
    EXPECT_EQ(readReport(here + QStringLiteral("/report.jsonl")).size(), 4u);

    // At transparency 0 the overlay, a gradient from (0, 0) on, replaces the base where it lies.
    const QImage overlay = gradient(40, 30, 5);
    const QImage picture = QImage(here + QStringLiteral("/jobs/a.png"));
    ASSERT_EQ(picture.size(), flat.size());
    // Pixel (20, 10) lies inside the 40 × 30 overlay placed at 0, 0.
    EXPECT_EQ(picture.pixel(20, 10), overlay.pixel(20, 10));
    // Pixel (45, 31) is beyond the overlay, so the flat base shows unchanged.
    EXPECT_EQ(picture.pixelColor(45, 31), QColor(10, 200, 30));
    const QImage photo = QImage(here + QStringLiteral("/jobs/sub dir/b c.jpg"));
    ASSERT_EQ(photo.size(), flat.size());
    // JPEG is lossy, so green may be 12 either side of 200.
    EXPECT_NEAR(photo.pixelColor(45, 31).green(), 200, 12);
    for (const QString &video : {here + QStringLiteral("/jobs/clips/fade.webm"), here + QStringLiteral("/above.mp4")}) {
        const QImage last = lastVideoFrame(video);
        ASSERT_EQ(last.size(), flat.size()) << video.toStdString();
        // Both videos must last 0.3 s within 0.04, and end on a frame as large as the base.
        EXPECT_NEAR(videoDuration(video), 6 * 0.05, 0.04) << video.toStdString();
    }
    // Nothing else appears. ../above.mp4 lands in here, one level above jobs, and the report lands
    // beside it.
    EXPECT_EQ(QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("above.mp4"), QStringLiteral("flat base.png"), QStringLiteral("jobs"), QStringLiteral("report.jsonl")}));
    EXPECT_EQ(QDir(here + QStringLiteral("/jobs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("a.png"), QStringLiteral("clips"), QStringLiteral("list.csv"), QStringLiteral("sub dir")}));
}

TEST_F(BatchCommand, FailedRowsAreToldAndTheRestGoOnUnlessFailingFast)
{
    QByteArray text = "base,overlay,output\n";
    for (int i = 0; i < 6; ++i)
        text += "../pics/base0.png,../pics/" + QByteArray(i == 2 ? "missing.png" : "overlay0.png") + ",out/" + QByteArray::number(i) + ".png\n";
    const struct {
        const char *option;
        std::set<int> made;
        const char *summary;
    } cases[] = {
        {"--keep-going", {0, 1, 3, 4, 5}, "6 rows: 5 done, 0 skipped, 1 failed, in"},
        {"--fail-fast", {0, 1}, "6 rows: 2 done, 0 skipped, 1 failed, 3 not made, in"},
    };
    for (const auto &c : cases) {
        // The folder is the option without its two leading dashes: keep-going or fail-fast.
        const QString folder = QString::fromLatin1(c.option + 2);
        const QString manifest = path(folder + QStringLiteral("/manifest.csv"));
        writeText(manifest, text);
        QDir().mkpath(path(folder + QStringLiteral("/out")));
        const QString reportFile = path(folder + QStringLiteral("/report.jsonl"));
        // One row at a time, so that "after the failure" means the rows below it.
        const ProgramRun run = batch({QLatin1String(c.option), QStringLiteral("-j1"), manifest, QStringLiteral("--report"), reportFile});
        EXPECT_EQ(run.exitCode, 1) << c.option;
        EXPECT_TRUE(run.standardOutput.startsWith(QLatin1String(c.summary))) << run.standardOutput.toStdString();
        const QString missing = path(folder + QStringLiteral("/../pics/missing.png"));
        EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("zentrova-cli: line 4: "))) << run.standardError.toStdString();
        // The path may be reported cleaned or as joined to the manifest's folder, so either form
        // is accepted.
        EXPECT_TRUE(run.standardError.contains(QDir::cleanPath(missing)) || run.standardError.contains(missing))
            << run.standardError.toStdString();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(QFile::exists(path(folder + QStringLiteral("/out/%1.png").arg(i))), c.made.count(i) == 1) << c.option << " row " << i;

        const auto report = readReport(reportFile);
        // The report holds the rows that were made plus the failed one; rows never started get no
        // line.
        EXPECT_EQ(report.size(), c.made.size() + 1);
        ASSERT_EQ(report.count(2), 1u);
        const QJsonObject failed = report.find(2)->second;
        EXPECT_EQ(failed.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
        EXPECT_TRUE(failed.value(QStringLiteral("message")).toString().contains(QStringLiteral("missing.png")));
    }
}

// A picture cut short is made all the same; its row is done, with a warning in the report and on
// standard error that names the file and the rows that are real.
TEST_F(BatchCommand, ADamagedPictureIsAWarningOfItsRow)
{
    // 54 bytes of headers, then rows of 64 × 3 bytes from the bottom: 30 whole ones and a part.
    QByteArray bmp;
    {
        // The BMP is written in memory from a 64 × 48 gradient, then cut.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(gradient(64, 48, 3).save(&buffer, "BMP"));
    }
    // Each row is 64 × 3 = 192 bytes, a multiple of 4 so without padding. 54 + 30 × 192 + 7 = 5821
    // bytes keep 30 whole rows and 7 bytes of the 31st.
    writeText(path(QStringLiteral("pics/cut.bmp")), bmp.left(54 + 30 * 192 + 7));
    const QString manifest = path(QStringLiteral("jobs/manifest.csv"));
    writeText(manifest, "base,overlay,output\n"
                        "../pics/base0.png,../pics/overlay0.png,whole.png\n"
                        "../pics/cut.bmp,../pics/overlay1.png,cut.png\n");
    const QString reportFile = path(QStringLiteral("jobs/report.jsonl"));
    const ProgramRun run = batch({manifest, QStringLiteral("-j1"), QStringLiteral("--report"), reportFile});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // The path is given uncleaned, as the manifest's folder joined to the cell. BMP stores its
    // rows from the bottom, so the whole ones are the bottom 30.
    const QString warning = QStringLiteral("\"%1\" is damaged: only the bottom 30 rows could be read")
                                .arg(path(QStringLiteral("jobs/../pics/cut.bmp")));
    EXPECT_EQ(run.standardError, QStringLiteral("zentrova-cli: line 3: warning: %1\n").arg(warning));
    EXPECT_TRUE(run.standardOutput.startsWith(QStringLiteral("2 rows: 2 done, 0 skipped, 0 failed"))) << run.standardOutput.toStdString();
    const auto report = readReport(reportFile);
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report.find(0)->second.value(QStringLiteral("warnings")).toArray(), QJsonArray());
    EXPECT_EQ(report.find(1)->second.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
    EXPECT_EQ(report.find(1)->second.value(QStringLiteral("warnings")).toArray(), QJsonArray{warning});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("jobs/cut.png"))));
}

TEST_F(BatchCommand, WrongManifestOrOptionsExitWithTwoBeforeAnyRow)
{
    const QString manifest = path(QStringLiteral("jobs/manifest.csv"));
    // Rows a and b are valid. Only the third row's transparency of 260 is out of range, and still
    // nothing may be made.
    writeText(manifest, "base,overlay,output,transparency\n"
                        "../pics/base0.png,../pics/overlay0.png,a.png,10\n"
                        "../pics/base0.png,../pics/overlay0.png,b.png,20\n"
                        "../pics/base0.png,../pics/overlay0.png,c.png,260\n");
    const struct {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{manifest}, "line 4, column 4 (transparency): takes a whole number from 0 to 250, not \"260\""},
        {{path(QStringLiteral("none.csv"))}, "Cannot read the manifest"},
        // What is no regular file is refused at once, never waited on.
        {{path(QStringLiteral("fifo.csv"))}, "fifo.csv\" is not a regular file"},
        {{path(QStringLiteral("jobs"))}, "jobs\" is a folder, not a manifest"},
        {{QStringLiteral("/dev/zero")}, "\"/dev/zero\" is not a regular file"},
        {{manifest, QStringLiteral("-j"), QStringLiteral("0")}, "-j takes a whole number from 1 to 1024"},
        {{manifest, QStringLiteral("--shard"), QStringLiteral("3/3")}, "--shard 3/3 is no shard"},
        {{manifest, QStringLiteral("--opacity"), QStringLiteral("3")}, "unknown option \"--opacity\""},
        {{}, "batch takes one MANIFEST; 0 given"},
    };
    // The FIFO exists before the runs. Opening it to read would block until some writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo.csv"))).constData(), 0600), 0);
    for (const auto &c : cases) {
        const ProgramRun run = batch(c.arguments);
        // Every case exits with 2 and writes nothing to standard output.
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.standardError.contains(QString::fromUtf8(c.message))) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.isEmpty()) << run.standardOutput.toStdString();
    }
    // Only the manifest remains in jobs, so neither valid row was written.
    EXPECT_EQ(QDir(path(QStringLiteral("jobs"))).entryList(QDir::Files), QStringList{QStringLiteral("manifest.csv")});
}

// A picture that is no regular file, and pictures that make the decoder misbehave (the test build
// of the helper with its planted decoder stands in for the installed one beside a copy of the
// program): each fails its own row with one clear message, and every other row is made.
TEST_F(BatchCommand, PicturesThatAreNoFilesOrMisbehaveFailTheirRowsAlone)
{
    const QString programs = path(QStringLiteral("programs"));
    QDir().mkpath(programs);
    // The copy sits in its own folder with the decoder beside it; both may only be read and run by
    // the owner.
    ASSERT_TRUE(QFile::copy(cliProgram, programs + QStringLiteral("/zentrova-cli")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PLANTED_DECODER), programs + QStringLiteral("/zentrova-decoder")));
    QFile::setPermissions(programs + QStringLiteral("/zentrova-cli"), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(programs + QStringLiteral("/zentrova-decoder"), QFile::ReadOwner | QFile::ExeOwner);
    // Each of the five .tif files holds a marker line ending in its own misdeed's name.
    for (const char *misdeed : {"open", "socket", "exec", "write", "crash"})
        writeText(path(QStringLiteral("pics/%1.tif").arg(QLatin1String(misdeed))), QByteArray("ZENTROVA-PLANTED ") + misdeed);
    // A FIFO, a folder and a symbolic link to /dev/zero, each with a .png name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pics/fifo.png"))).constData(), 0600), 0);
    QDir().mkpath(path(QStringLiteral("pics/folder.png")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("pics/device.png"))));

    const struct {
        const char *overlay;
        const char *message;  // empty: the row is made
    } rows[] = {
        {"overlay0.png", ""},
        {"open.tif", "open.tif\" could not be read safely: the decoder was stopped"},
        {"socket.tif", "socket.tif\" could not be read safely: the decoder was stopped"},
        {"overlay1.png", ""},
        {"exec.tif", "exec.tif\" could not be read safely: the decoder was stopped"},
        {"write.tif", "write.tif\" could not be read safely: the decoder was stopped"},
        {"crash.tif", "crash.tif\" could not be read safely: the decoder was stopped"},
        {"fifo.png", "fifo.png\" is not a regular file"},
        {"folder.png", "folder.png\" is a folder, not a picture"},
        {"device.png", "device.png\" is not a regular file"},
        {"overlay0.png", ""},
    };
    QByteArray text = "base,overlay,output\n";
    // Every row uses base0 and one overlay from the table, named relative to the root where the
    // manifest lies; row i writes out/i.png.
    for (size_t i = 0; i < std::size(rows); ++i)
        text += "pics/base0.png,pics/" + QByteArray(rows[i].overlay) + ",out/" + QByteArray::number(qulonglong(i)) + ".png\n";
    writeText(path(QStringLiteral("manifest.csv")), text);
    QDir().mkpath(path(QStringLiteral("out")));
    const ProgramRun run = runProgram(programs + QStringLiteral("/zentrova-cli"),
                                      {QStringLiteral("batch"), QStringLiteral("manifest.csv"), QStringLiteral("--report"),
                                       QStringLiteral("report.jsonl")},
                                      root.path());
    // Any failed row makes the exit code 1; here 3 rows are made and 8 fail.
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.startsWith(QStringLiteral("11 rows: 3 done, 0 skipped, 8 failed, in"))) << run.standardOutput.toStdString();
    const auto report = readReport(path(QStringLiteral("report.jsonl")));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].overlay);
        ASSERT_EQ(report.count(qint64(i)), 1u);
        const QJsonObject row = report.find(qint64(i))->second;
        // An empty message marks a made row. endsWith with an empty text always holds, so such
        // rows are judged by status and file alone.
        const bool made = *rows[i].message == '\0';
        EXPECT_EQ(row.value(QStringLiteral("status")).toString(), made ? QStringLiteral("done") : QStringLiteral("failed"));
        EXPECT_TRUE(row.value(QStringLiteral("message")).toString().endsWith(QString::fromUtf8(rows[i].message)))
            << row.value(QStringLiteral("message")).toString().toStdString();
        EXPECT_EQ(QFile::exists(path(QStringLiteral("out/%1.png").arg(i))), made);
    }
}

// Rows made so far are the finished ones: a rerun with --skip-existing makes only the rest, and
// leaves the files it skips untouched.
TEST_F(BatchCommand, InterruptedBatchResumesWithoutRedoingRows)
{
    constexpr int rows = 150;
    // Larger pictures, so that the batch is still busy when the interruption comes.
    writeTestImage(gradient(900, 700, 1), path(QStringLiteral("pics/base0.png")));
    writeTestImage(gradient(900, 700, 2), path(QStringLiteral("pics/base1.png")));
    writeTestImage(gradient(900, 700, 3), path(QStringLiteral("pics/base2.png")));
    const QString manifest = pictureManifest(QStringLiteral("jobs"), rows);
    const QString out = path(QStringLiteral("jobs/out"));
    QDir().mkpath(out);

    QProcess first;
    first.setWorkingDirectory(root.path());
    first.start(cliProgram, {QStringLiteral("batch"), manifest, QStringLiteral("-j"), QStringLiteral("2")});
    ASSERT_TRUE(first.waitForStarted());
    // Waits at most about a minute in 1 ms steps for ten finished files, giving up early if the
    // batch ends.
    for (int i = 0; i < 60000 && QDir(out).entryList(QDir::Files).size() < 10 && first.state() == QProcess::Running; ++i)
        QThread::msleep(1);
    ASSERT_EQ(first.state(), QProcess::Running) << "the batch ended before it could be interrupted";
    ::kill(pid_t(first.processId()), SIGINT);
    // Allows up to two minutes for the batch to stop after the signal.
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);   // ended by the interruption, as asked

    // Only finished outputs: every file is one of the manifest's, and each is complete.
    std::map<QString, std::pair<ino_t, qint64>> made;
    const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : files) {
        // The row comes from the name, so 7.bmp gives 7, and the name must carry that row's
        // extension.
        const qint64 row = QFileInfo(name).completeBaseName().toLongLong();
        ASSERT_EQ(name, QFileInfo(pictureRow(QStringLiteral("jobs"), int(row)).output).fileName()) << name.toStdString();
        // Every file left must decode, so none was cut off by the interruption.
        ASSERT_FALSE(QImage(QDir(out).filePath(name)).isNull()) << name.toStdString();
        struct stat status = {};
        ASSERT_EQ(::stat(QFile::encodeName(QDir(out).filePath(name)).constData(), &status), 0);
        // Inode and modification time in nanoseconds identify each file; rewriting or replacing it
        // would change one of them.
        made[name] = {status.st_ino, qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
    }
    // At least the ten waited for and fewer than all 150, so the rerun meets both kinds of row.
    ASSERT_GE(made.size(), 10u);
    ASSERT_LT(made.size(), size_t(rows)) << "nothing was left to resume";
    // No hidden leftovers may remain in the manifest's folder.
    EXPECT_EQ(QDir(path(QStringLiteral("jobs"))).entryList({QStringLiteral(".*")}, QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    const QString reportFile = path(QStringLiteral("report.jsonl"));
    const ProgramRun rerun = batch({manifest, QStringLiteral("--skip-existing"), QStringLiteral("--report"), reportFile});
    ASSERT_EQ(rerun.exitCode, 0) << rerun.standardError.toStdString();
    // Skipped rows are exactly the files found, and the rest are done. With 40 found, that gives
    // 110 done and 40 skipped.
    EXPECT_TRUE(rerun.standardOutput.startsWith(
        QStringLiteral("%1 rows: %2 done, %3 skipped, 0 failed").arg(rows).arg(rows - made.size()).arg(made.size())))
        << rerun.standardOutput.toStdString();
    const auto report = readReport(reportFile);
    ASSERT_EQ(report.size(), size_t(rows));
    for (int i = 0; i < rows; ++i) {
        const QString output = pictureRow(QStringLiteral("jobs"), i).output;
        const QString name = QFileInfo(output).fileName();
        const bool wasMade = made.count(name) == 1;
        EXPECT_EQ(report.find(i)->second.value(QStringLiteral("status")).toString(),
                  wasMade ? QStringLiteral("skipped") : QStringLiteral("done"))
            << name.toStdString();
        struct stat status = {};
        ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &status), 0) << name.toStdString();
        // Skipped files keep their inode and time: they were neither rewritten nor replaced by a
        // rename.
        if (wasMade) {
            EXPECT_EQ(status.st_ino, made[name].first) << name.toStdString();
            EXPECT_EQ(qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, made[name].second) << name.toStdString();
        }
    }
}

// Stopped as `timeout` or a service manager stops it, the request sent to the process and then to
// its group, a batch ends as after one request: the running row is reported as interrupted and
// the summary says what was not made. The first row's encoder (a stand-in) never finishes alone.
TEST_F(BatchCommand, ARequestToStopSentTwiceStillEndsWithReportAndSummary)
{
    QDir().mkpath(path(QStringLiteral("encoder")));
    // Like ffmpeg, it takes a moment to finish once asked to stop.
    writeText(path(QStringLiteral("encoder/ffmpeg")),
              "#!/bin/sh\ntrap 'sleep 1; exit 255' TERM INT\n: > started\nwhile :; do sleep 0.1; done\n");
    // The script, encoder/ffmpeg, marks its start with a file named started in its working folder,
    // then loops. When signalled it waits a second and exits 255.
    QFile(path(QStringLiteral("encoder/ffmpeg"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The encoder folder goes first on PATH, so the batch finds this script before any installed
    // ffmpeg.
    environment.insert(QStringLiteral("PATH"), path(QStringLiteral("encoder")) + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    // The terminate signal and the interrupt signal must both end the batch the same way.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        const QString folder = QStringLiteral("stopped%1").arg(signalNumber);
        const QString manifest = path(folder + QStringLiteral("/manifest.csv"));
        // Row 0 is the video that never finishes. Rows 1 and 2 are pictures queued behind it, with
        // one job at a time.
        writeText(manifest, "base,overlay,output,kind\n"
                            "../pics/base0.png,../pics/overlay0.png,fade.mp4,video\n"
                            "../pics/base1.png,../pics/overlay0.png,a.png,picture\n"
                            "../pics/base2.png,../pics/overlay1.png,b.png,picture\n");
        const QString reportFile = path(folder + QStringLiteral("/report.jsonl"));

        QProcess process;
        startInOwnGroup(process);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(root.path());
        process.start(cliProgram, {QStringLiteral("batch"), manifest, QStringLiteral("-j1"), QStringLiteral("--report"), reportFile});
        ASSERT_TRUE(process.waitForStarted());
        const auto encoderStarted = [&] {
            // The encoder runs inside a hidden .zentrova-tmp- folder in the manifest's folder,
            // where its started file appears.
            const QStringList folders = QDir(path(folder)).entryList({QStringLiteral(".zentrova-tmp-*")}, QDir::Dirs | QDir::Hidden);
            return !folders.isEmpty() && QFile::exists(path(folder + QLatin1Char('/') + folders.constFirst() + QStringLiteral("/started")));
        };
        // Up to 30000 polls 10 ms apart, about five minutes, ending early if the batch exits.
        for (int i = 0; i < 30000 && !encoderStarted() && process.state() == QProcess::Running; ++i)
            QThread::msleep(10);
        ASSERT_TRUE(encoderStarted()) << process.readAllStandardError().toStdString();

        signalAsTimeoutDoes(process, signalNumber);
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << signalNumber;
        // No row is done, failed or skipped; all three count as not made, the running one
        // included.
        EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardOutput()).startsWith(QStringLiteral("3 rows: 0 done, 0 skipped, 0 failed, 3 not made, in ")))
            << signalNumber;
        const auto report = readReport(reportFile);
        // There is one report line, for row 0, marked interrupted; the rows never started have
        // none.
        ASSERT_EQ(report.size(), 1u) << signalNumber;
        EXPECT_EQ(report.begin()->first, 0);
        EXPECT_EQ(report.begin()->second.value(QStringLiteral("status")).toString(), QStringLiteral("interrupted"));
        // The temporary folder and any partial fade.mp4 are gone; only the manifest and the report
        // remain.
        EXPECT_EQ(QDir(path(folder)).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("manifest.csv"), QStringLiteral("report.jsonl")}));
    }
}

TEST_F(BatchCommand, ShardsTogetherMakeEveryRowOnce)
{
    constexpr int rows = 20;
    constexpr int shards = 3;
    // Strips the job-array variables the test itself may have inherited, so only the variables
    // passed here select a shard.
    const auto environmentWith = [](std::initializer_list<std::pair<QString, QString>> variables) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_STEP",
                                 "JOB_COMPLETION_INDEX"})
            environment.remove(QLatin1String(name));
        for (const auto &[name, value] : variables)
            environment.insert(name, value);
        return environment;
    };
    const struct {
        const char *name;
        std::function<ProgramRun(const QString &manifest, const QString &report, int shard)> run;
    } schemes[] = {
        {"option",
         [&](const QString &manifest, const QString &report, int shard) {
             // Shards are given as index/count, from 0/3 to 2/3.
             return batch({manifest, QStringLiteral("--shard"), QStringLiteral("%1/%2").arg(shard).arg(shards), QStringLiteral("--report"), report},
                          environmentWith({}));
         }},
        // A job array submitted as --array=1-3.
        {"slurm",
         [&](const QString &manifest, const QString &report, int shard) {
             // Task ids 1 to 3 with minimum 1 map to shards 0 to 2; no step variable is set.
             return batch({manifest, QStringLiteral("--report"), report},
                          environmentWith({{QStringLiteral("SLURM_ARRAY_TASK_ID"), QString::number(shard + 1)},
                                           {QStringLiteral("SLURM_ARRAY_TASK_MIN"), QStringLiteral("1")},
                                           {QStringLiteral("SLURM_ARRAY_TASK_COUNT"), QString::number(shards)}}));
         }},
        {"kubernetes",
         [&](const QString &manifest, const QString &report, int shard) {
             // The index 0 to 2 comes from JOB_COMPLETION_INDEX, and the count only from --shards.
             return batch({manifest, QStringLiteral("--shards"), QString::number(shards), QStringLiteral("--report"), report},
                          environmentWith({{QStringLiteral("JOB_COMPLETION_INDEX"), QString::number(shard)}}));
         }},
    };
    for (const auto &scheme : schemes) {
        const QString folder = QString::fromLatin1(scheme.name);
        const QString manifest = pictureManifest(folder, rows);
        QDir().mkpath(path(folder + QStringLiteral("/out")));
        std::multimap<qint64, QJsonObject> all;
        for (int shard = 0; shard < shards; ++shard) {
            const QString report = path(folder + QStringLiteral("/report%1.jsonl").arg(shard));
            const ProgramRun run = scheme.run(manifest, report, shard);
            ASSERT_EQ(run.exitCode, 0) << scheme.name << ": " << run.standardError.toStdString();
            // Standard output starts by naming the shard, for example "Shard 0 of 3 (0/3): ",
            // whichever scheme chose it.
            EXPECT_TRUE(run.standardOutput.startsWith(QStringLiteral("Shard %1 of %2 (%1/%2): ").arg(shard).arg(shards)))
                << run.standardOutput.toStdString();
            // merge moves every line of the shard's report into all, so a row made by two shards
            // would count twice.
            all.merge(readReport(report));
        }
        for (int i = 0; i < rows; ++i) {
            // Each of the 20 rows is reported once across the three shards, and its output exists.
            EXPECT_EQ(all.count(i), 1u) << scheme.name << " row " << i;
            EXPECT_TRUE(QFile::exists(pictureRow(folder, i).output)) << scheme.name << " row " << i;
        }
        // There must be no extra lines either, such as rows filed under -1.
        EXPECT_EQ(all.size(), size_t(rows)) << scheme.name;
    }
}

} // namespace
