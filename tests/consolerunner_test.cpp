#include "video/consolerunner.h"

#include "support/qtprinters.h"
#include "support/stringconsolelog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString opening = QStringLiteral("Commencing processing...\n");
const QString closing = QStringLiteral("Processing completed successfully.\n"
                                       "**********************************\n"
                                       "\n");

struct OutputCase {
    const char *name;
    QString command;
    // What the log holds between the opening and the closing lines. The closing lines start on a
    // line of their own, so output without a final line break gets one there.
    QString output;
    int status;
};

void PrintTo(const OutputCase &c, std::ostream *out) { *out << c.name; }

class RunnerOutput : public testing::TestWithParam<OutputCase>
{};

TEST_P(RunnerOutput, LogHoldsTheOutputAsWrittenBetweenTheFrameLines)
{
    const OutputCase &c = GetParam();
    QTemporaryDir folder;
    StringConsoleLog log;
    EXPECT_EQ(RunConsoleCommand(c.command, folder.path(), log), c.status);
    EXPECT_EQ(log.text, opening + c.output + closing);
}

const QString longLine = QString(1000, QLatin1Char('x'));

INSTANTIATE_TEST_SUITE_P(Cases, RunnerOutput, testing::Values(
    OutputCase{"Silent", QStringLiteral("true"), QString(), 0},
    // Several reads joined with nothing between them; no line break is added at the end.
    OutputCase{"Long", QStringLiteral("printf '%01000d' 0 | tr 0 x"), longLine + '\n', 0},
    OutputCase{"Interleaved", QStringLiteral("echo one; echo two >&2; echo three; echo four >&2"),
               QStringLiteral("one\ntwo\nthree\nfour\n"), 0},
    // A two-byte character cut by the 255-byte read limit stays one character.
    OutputCase{"SplitCharacter", QStringLiteral("printf '%0254d\\303\\251-' 0"),
               QString(254, QLatin1Char('0')) + QString::fromUtf8("\xc3\xa9-\n"), 0},
    OutputCase{"ZeroByteKept", QStringLiteral("printf 'a\\000b'"), QString::fromUtf8("a\0b\n", 4), 0},
    OutputCase{"ExitStatus", QStringLiteral("echo failing; exit 3"), QStringLiteral("failing\n"), 3},
    OutputCase{"KilledBySignal", QStringLiteral("kill -9 $$"), QString(), -1},
    OutputCase{"MissingProgram", QStringLiteral("no-such-program-here 2>/dev/null"), QString(), 127},
    // The pipe ends only when everything the command started has finished writing.
    OutputCase{"BackgroundChild", QStringLiteral("(sleep 0.2; echo late) & echo early"),
               QStringLiteral("early\nlate\n"), 0}),
    [](const testing::TestParamInfo<OutputCase> &info) { return std::string(info.param.name); });

TEST(RunConsoleCommand, OutputOfSeveralReadsArrivesInPieces)
{
    QTemporaryDir folder;
    StringConsoleLog log;
    RunConsoleCommand(QStringLiteral("printf '%01000d' 0"), folder.path(), log);
    EXPECT_GE(log.pieces, 4);
}

TEST(RunConsoleCommand, ChildThatCannotStartStillGetsTheFourLines)
{
    StringConsoleLog log;
    const QString missing = QDir::temp().filePath(QStringLiteral("zentrova-no-such-folder/inner"));
    EXPECT_EQ(RunConsoleCommand(QStringLiteral("echo never"), missing, log), -1);
    EXPECT_EQ(log.text, opening + closing);
}

TEST(RunConsoleCommand, SecondRunAppendsBelowTheFirst)
{
    QTemporaryDir folder;
    StringConsoleLog log;
    RunConsoleCommand(QStringLiteral("printf first"), folder.path(), log);
    RunConsoleCommand(QStringLiteral("echo second"), folder.path(), log);
    EXPECT_EQ(log.text, opening + QStringLiteral("first\n") + closing + opening + QStringLiteral("second\n") + closing);
}

// A colon in the folder's name must not split it in the search path: the system's encoder would
// run in place of the copy beside the frames.
TEST(RunConsoleCommand, RunsInTheFolderAndFindsProgramsThereFirst)
{
    QTemporaryDir root;
    for (const QString &name : {QStringLiteral("plain"), QStringLiteral("with:colon")}) {
        ASSERT_TRUE(QDir(root.path()).mkdir(name));
        const QString folderPath = QDir(root.filePath(name)).canonicalPath();
        QFile program(folderPath + QStringLiteral("/ffmpeg"));   // shadows the system's own
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\necho \"local in $PWD\"\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        StringConsoleLog log;
        EXPECT_EQ(RunConsoleCommand(QStringLiteral("ffmpeg -version"), folderPath + QLatin1Char('/'), log), 0);
        EXPECT_TRUE(log.text.contains(QStringLiteral("local in ") + folderPath)) << log.text.toStdString();
    }
}

class ThrowingLog : public StringConsoleLog
{
public:
    void appendText(const QString &) override { throw std::runtime_error("log is full"); }
};

TEST(RunConsoleCommand, LogErrorPassesOnAfterTheClosingLinesWithoutWaitingForTheChild)
{
    QTemporaryDir folder;
    ThrowingLog log;
    // Endless output: this returns only because closing our end of the pipe stops the child.
    EXPECT_THROW(RunConsoleCommand(QStringLiteral("while :; do echo chatter; done"), folder.path(), log),
                 std::runtime_error);
    EXPECT_EQ(log.text, opening + closing);
}

// The command never has our terminal: a program started in the background from a terminal would
// otherwise be stopped by the system as soon as the command touched it.
TEST(RunConsoleCommand, CommandHasNoStandardInputAndAProcessGroupOfItsOwn)
{
    QTemporaryDir folder;
    StringConsoleLog log;
    EXPECT_EQ(RunConsoleCommand(QStringLiteral("readlink /proc/$$/fd/0; read -r _ _ _ _ group _ < /proc/$$/stat; "
                                               "[ \"$group\" = $$ ] && echo own group"),
                                folder.path(), log),
              0);
    EXPECT_EQ(log.text, opening + QStringLiteral("/dev/null\nown group\n") + closing);
}

TEST(RunConsoleCommand, WatchIsCalledWhileWaitingAndStopsEverythingTheCommandStarted)
{
    QTemporaryDir folder;
    StringConsoleLog log;
    int idleCalls = 0;
    // Only stopping the whole group ends the grandchild, which holds the pipe open for ten minutes.
    const int status = RunConsoleCommand(QStringLiteral("echo started; sleep 600 & wait"), folder.path(), log,
                                         ConsoleRunWatch{[&] { ++idleCalls; }, [&] { return idleCalls >= 3; }});
    EXPECT_EQ(status, -1);
    EXPECT_GE(idleCalls, 3);
    EXPECT_EQ(log.text, opening + QStringLiteral("started\n") + closing);
}

} // namespace

// Extra entries reach the command in place of ours of the same name; the rest of ours, and the
// child's own folder first on the search path, stay.
TEST(RunConsoleCommand, ExtraEnvironmentReplacesEntriesOfTheSameName)
{
    QTemporaryDir folder;
    StringConsoleLog log;
    qputenv("ZENTROVA_TEST_KEPT", "kept");
    qputenv("ZENTROVA_TEST_REPLACED", "ours");
    EXPECT_EQ(RunConsoleCommand(QStringLiteral("echo \"$ZENTROVA_TEST_KEPT $ZENTROVA_TEST_REPLACED $ZENTROVA_TEST_ADDED\"; "
                                               "env | grep -c '^ZENTROVA_TEST_REPLACED='; echo \"${PATH%%:*}\""),
                                folder.path(), log, {},
                                {QByteArrayLiteral("ZENTROVA_TEST_REPLACED=theirs"), QByteArrayLiteral("ZENTROVA_TEST_ADDED=new")}),
              0);
    EXPECT_EQ(log.text, opening + QStringLiteral("kept theirs new\n1\n.\n") + closing);
    qunsetenv("ZENTROVA_TEST_KEPT");
    qunsetenv("ZENTROVA_TEST_REPLACED");
}
