// The batch manifest: CSV as spreadsheets write it, paths taken from the manifest's folder, empty
// cells filled from the defaults, and every bad line named by its line and column.

#include "cli/batchmanifest.h"

#include "support/qtprinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture: each test writes its manifest into a fresh temporary folder under jobs/. Relative paths
// in rows are then expected to resolve against that jobs folder, which inJobs reproduces.
class BatchManifestTest : public testing::Test
{
protected:
    // Writes the bytes exactly as given, with no line end or encoding added, to jobs/manifest.csv,
    // creating jobs first. Truncate lets a later call in the same test overwrite the file, and the
    // QFile closes on return, so the bytes are on disk before a reader opens them.
    QString write(const QByteArray &text)
    {
        const QString fileName = root.filePath(QStringLiteral("jobs/manifest.csv"));
        QDir().mkpath(root.filePath(QStringLiteral("jobs")));
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return fileName;
    }
    // The expected form of a relative path from the manifest: joined onto the manifest's own
    // folder, not the working directory.
    QString inJobs(const QString &name) const { return root.filePath(QStringLiteral("jobs/") + name); }

    // QTemporaryDir removes the folder and all it holds when the fixture is destroyed, so no test
    // sees another's manifest.
    QTemporaryDir root;
};

TEST_F(BatchManifestTest, ReadsRowsAsSpreadsheetsWriteThem)
{
    // A byte order mark, CRLF line ends, names in any case and order with blanks around them,
    // quoted fields holding a comma, a quote and a line break, blank lines, and empty cells.
    const QString manifest = write("\xEF\xBB\xBF" "Output , zoom,BASE,overlay,transparency,kind,x\r\n"
                                   "out/a.png,250,base.png,over.png,0,,7\r\n"
                                   "\r\n"
                                   "\"b, \"\"two\"\".jpg\",,/abs/base.jpg,\"multi\nline.png\",, Video ,\r\n"
                                   "c.mp4,1,b.png,o.png,250,video,99");
    // Defaults apply only to empty cells and absent columns. Row one takes y = 4 because there is
    // no y column. Row two takes transparency 90, zoom 150 and x 3 from its empty cells.
    SliderPositions defaults;
    defaults.transparency = 90;
    defaults.zoom = 150;
    defaults.x = 3;
    defaults.y = 4;
    // The constructor opens the file, which is where MissingManifestNamesTheFile expects it to
    // throw; each next call then yields one row.
    BatchManifest reader(manifest, defaults);

    BatchRow row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.index, 0);
    EXPECT_EQ(row.line, 2);
    EXPECT_EQ(row.request.command, CliCommand::Compose);
    EXPECT_EQ(row.request.base, inJobs(QStringLiteral("base.png")));
    EXPECT_EQ(row.request.overlay, inJobs(QStringLiteral("over.png")));
    EXPECT_EQ(row.request.output, inJobs(QStringLiteral("out/a.png")));
    EXPECT_EQ(row.request.sliders.transparency, 0);
    EXPECT_EQ(row.request.sliders.zoom, 250);
    EXPECT_EQ(row.request.sliders.x, 7);
    EXPECT_EQ(row.request.sliders.y, 4);   // no column: the default

    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.index, 1);
    EXPECT_EQ(row.line, 4);
    // The kind cell is " Video ", so blanks around it are dropped and its case does not matter.
    EXPECT_EQ(row.request.command, CliCommand::Video);
    EXPECT_EQ(row.request.output, inJobs(QStringLiteral("b, \"two\".jpg")));
    // An absolute path is kept as written, not joined to the jobs folder.
    EXPECT_EQ(row.request.base, QStringLiteral("/abs/base.jpg"));
    EXPECT_EQ(row.request.overlay, inJobs(QStringLiteral("multi\nline.png")));
    EXPECT_EQ(row.request.sliders.transparency, 90);
    EXPECT_EQ(row.request.sliders.zoom, 150);
    EXPECT_EQ(row.request.sliders.x, 3);

    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.index, 2);
    EXPECT_EQ(row.line, 6);   // the quoted line break counts as a line
    EXPECT_EQ(row.request.sliders.zoom, 1);
    EXPECT_EQ(row.request.sliders.x, 99);
    // After the last row, next keeps returning false instead of throwing or starting over.
    EXPECT_FALSE(reader.next(row));
    EXPECT_FALSE(reader.next(row));
}

// One malformed manifest: its test name, the text to write, and a fragment the error must hold
// besides the manifest's path.
struct BadManifest {
    const char *name;
    const char *text;
    const char *where;   // what the message must say about the place
};

class BadManifests : public BatchManifestTest, public testing::WithParamInterface<BadManifest>
{
};

// Reads every row, since several errors sit in later rows; reaching the end without a
// ManifestError fails the case.
TEST_P(BadManifests, NameTheLineAndColumn)
{
    const QString manifest = write(GetParam().text);
    try {
        BatchManifest reader(manifest, SliderPositions());
        BatchRow row;
        while (reader.next(row)) {
        }
        FAIL() << "no error for " << GetParam().name;
    } catch (const ManifestError &error) {
        const QString message = QString::fromUtf8(error.what());
        // The message must name the manifest by its full path as well as the place inside it.
        EXPECT_TRUE(message.contains(manifest)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().where))) << message.toStdString();
    }
}

// Test names come from the name field, so a failing case is reported as, for example, Empty or
// OutOfRange.
INSTANTIATE_TEST_SUITE_P(
    BatchManifestTest, BadManifests,
    testing::Values(BadManifest{"Empty", "", "line 1: the header line is missing"},
                    BadManifest{"UnknownColumn", "base,overlay,output,opacity\n", "line 1, column 4: unknown column \"opacity\""},
                    BadManifest{"ColumnTwice", "base,overlay,output,X,x\n", "line 1, column 5: the column \"x\" is named twice"},
                    BadManifest{"NoOutputColumn", "base,overlay\n", "line 1: the header has no \"output\" column"},
                    BadManifest{"OutOfRange", "base,overlay,output,zoom\na,b,c.png,5\na,b,c.png,1001\n",
                                "line 3, column 4 (zoom): takes a whole number from 1 to 1000, not \"1001\""},
                    BadManifest{"NotANumber", "base,overlay,output,transparency\na,b,c.png,1.5\n",
                                "line 2, column 4 (transparency): takes a whole number from 0 to 250"},
                    BadManifest{"FieldsMissing", "base,overlay,output\na,b,c.png\na,b\n", "line 3: 2 fields where the header names 3"},
                    BadManifest{"FieldsTooMany", "base,overlay,output\na,b,c.png,\n", "line 2: 4 fields where the header names 3"},
                    BadManifest{"UnknownKind", "base,overlay,output,kind\na,b,c.png,movie\n",
                                "line 2, column 4 (kind): the kind is picture or video, not \"movie\""},
                    BadManifest{"PictureExtension", "base,overlay,output\na,b,c.mp4\n",
                                "line 2, column 3 (output): \"c.mp4\" must end in .png"},
                    BadManifest{"EmptyFileName", "base,overlay,output\n,b,c.png\n", "line 2, column 1 (base): the file name is empty"},
                    BadManifest{"QuoteNeverClosed", "base,overlay,output\na,b,c.png\na,\"b,c.png\n", "line 3, column 2 (overlay): a quoted field is not closed"},
                    BadManifest{"TextAfterQuote", "base,overlay,output\na,\"b\"x,c.png\n", "line 2, column 2 (overlay): text after a closing quote"},
                    BadManifest{"NotUtf8", "base,overlay,output\na,b\xff,c.png\n", "line 2: the text is not UTF-8"}),
    [](const testing::TestParamInfo<BadManifest> &info) { return std::string(info.param.name); });

// A runaway cell (a quote left out in a spreadsheet's export) is quoted by its start and end, so
// the message stays readable whatever the cell's size.
TEST_F(BatchManifestTest, LongCellsAreCutInMessages)
{
    // 400,000 x's ending in END: far too long to quote whole, and END marks the tail, so the cut
    // message shows whether it kept the cell's end.
    const QByteArray runaway = QByteArray(400'000, 'x') + "END";
    const struct {
        QByteArray header;
        QByteArray row;
        const char *where;
    } cases[] = {
        {"base,overlay,output,kind", "a,b,c.png," + runaway, "line 2, column 4 (kind): the kind is picture or video, not \"xxx"},
        {"base,overlay,output,zoom", "a,b,c.png,1" + runaway, "line 2, column 4 (zoom): takes a whole number from 1 to 1000, not \"1xx"},
        {"base,overlay,output", "a,b," + QByteArray(3000, 'x') + "END", "line 2, column 3 (output): \"xxx"},
        {"base,overlay,output", runaway + ".png,b,c.png", "line 2, column 1 (base): the file name \"xxx"},
        {"base,overlay,output," + runaway, "", "line 1, column 4: unknown column \"xxx"},
    };
    // Every case rewrites the same manifest.csv through write, so the path in the messages is the
    // same each time.
    for (const auto &c : cases) {
        const QString manifest = write(c.header + "\n" + c.row + "\n");
        try {
            BatchManifest reader(manifest, SliderPositions());
            BatchRow row;
            while (reader.next(row)) {
            }
            ADD_FAILURE() << "no error for " << c.where;
        } catch (const ManifestError &error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.where))) << message.left(300).toStdString();
            // The cut shows as an ellipsis between kept x's, or just before END when the kept tail
            // reaches it.
            EXPECT_TRUE(message.contains(QStringLiteral("x\u2026x")) || message.contains(QStringLiteral("x\u2026xEND"))) << c.where;
            // Beyond the manifest path the message stays under 250 characters, while the cell
            // holds 400,003. The 3,000-character output case shows that moderate cells are cut
            // too.
            EXPECT_LT(message.size() - manifest.size(), 250) << message.left(300).toStdString();
        }
    }
}

TEST_F(BatchManifestTest, MissingManifestNamesTheFile)
{
    // none.csv is never written, so opening it in the constructor must fail and the error must
    // name this path.
    const QString missing = root.filePath(QStringLiteral("none.csv"));
    try {
        BatchManifest reader(missing, SliderPositions());
        // Reached only if the constructor returned without throwing.
        FAIL();
    } catch (const ManifestError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(missing));
    }
}

} // namespace
