// What the package puts on a desktop: the menu entry and the AppStream metainfo pass their
// validators; zentrova-cli's manual page has its synopsis, and its bash completion offers what
// each command accepts.

#include "support/programrun.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

void expectClean(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    ASSERT_FALSE(program.isEmpty()) << tool.toStdString() << " is not installed";
    const ProgramRun run = runProgram(program, arguments);
    EXPECT_EQ(run.exitCode, 0) << (run.standardOutput + run.standardError).toStdString();
    // desktop-file-validate exits 0 on mere hints too; it prints nothing only when all is clean.
    if (tool == QLatin1String("desktop-file-validate")) {
        EXPECT_TRUE((run.standardOutput + run.standardError).trimmed().isEmpty()) << run.standardOutput.toStdString();
    }
}

TEST(Packaging, DesktopEntryAndMetainfoValidate)
{
    expectClean(QStringLiteral("desktop-file-validate"), {QStringLiteral(DESKTOP_FILE)});
    expectClean(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                                                  QStringLiteral(METAINFO_FILE)});
}

// The words bash offers after `zentrova-cli <words> <current>`.
QStringList completions(const QStringList &words, const QString &current)
{
    const QString script = QStringLiteral(
        "source /usr/share/bash-completion/bash_completion; source \"$COMPLETION\"; "
        "PATH=\"$CLI_FOLDER:$PATH\"; COMP_WORDS=(zentrova-cli %1 \"%2\"); COMP_CWORD=${#COMP_WORDS[@]}-1; "
        "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}; "
        "_zentrova_cli zentrova-cli \"%2\" \"${COMP_WORDS[COMP_CWORD-1]}\"; printf '%s\\n' \"${COMPREPLY[@]}\"")
                               .arg(words.join(QLatin1Char(' ')), current);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("COMPLETION"), QStringLiteral(COMPLETION_FILE));
    environment.insert(QStringLiteral("CLI_FOLDER"), QStringLiteral(CLI_FOLDER));
    const ProgramRun run = runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, {}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    QStringList offered = run.standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

TEST(Packaging, BashCompletionOffersWhatEachCommandAccepts)
{
    EXPECT_EQ(completions({}, QString()), QStringList({"--help", "--version", "-h", "batch", "compose", "video"}));
    const QStringList pictureOptions{"--help", "--keep-alpha", "--output", "--transparency", "--x", "--y", "--zoom", "-h", "-o"};
    EXPECT_EQ(completions({QStringLiteral("compose")}, QStringLiteral("-")), pictureOptions);
    EXPECT_EQ(completions({QStringLiteral("video"), QStringLiteral("a.png")}, QStringLiteral("-")),
              QStringList({"--help", "--keep-alpha", "--output", "--play-once", "--quality", "--transparency", "--width", "--x",
                           "--y", "--zoom", "-h", "-o"}));
    // The video's own options are not offered after compose.
    EXPECT_EQ(completions({QStringLiteral("compose")}, QStringLiteral("--w")), QStringList{});
    // No batch option and no word of the help's prose ("--name=value") after compose.
    EXPECT_EQ(completions({QStringLiteral("compose")}, QStringLiteral("--s")), QStringList{});
    EXPECT_EQ(completions({QStringLiteral("compose")}, QStringLiteral("--n")), QStringList{});
    EXPECT_EQ(completions({QStringLiteral("batch"), QStringLiteral("jobs.csv")}, QStringLiteral("--s")),
              QStringList({"--shard", "--shards", "--skip-existing"}));
    EXPECT_EQ(completions({QStringLiteral("batch")}, QStringLiteral("--k")), QStringList{"--keep-going"});
    // A value is expected after --zoom and -j: no option names are offered there.
    EXPECT_EQ(completions({QStringLiteral("compose"), QStringLiteral("--zoom")}, QStringLiteral("--")), QStringList{});
    EXPECT_EQ(completions({QStringLiteral("batch"), QStringLiteral("-j")}, QStringLiteral("--")), QStringList{});
}

// The synopsis help2man made from the usage lines: one line for each command, one for the rest.
TEST(Packaging, ManualPageHasASynopsisOfEveryCommand)
{
#ifndef CLI_MANUAL_PAGE
    GTEST_SKIP() << "configured without manual pages";
#else
    const ProgramRun page = runProgram(QStringLiteral("/bin/gzip"), {QStringLiteral("-dc"), QStringLiteral(CLI_MANUAL_PAGE)});
    ASSERT_EQ(page.exitCode, 0) << page.standardError.toStdString();
    const QString text = page.standardOutput;
    const qsizetype synopsis = text.indexOf(QStringLiteral("\n.SH SYNOPSIS\n"));
    ASSERT_GE(synopsis, 0) << text.left(400).toStdString();
    const QString section = text.mid(synopsis, text.indexOf(QStringLiteral("\n.SH "), synopsis + 1) - synopsis);
    EXPECT_EQ(section.count(QStringLiteral(".B zentrova-cli\n")), 4) << section.toStdString();
    const QString plain = QString(section).remove(QStringLiteral("\\fI\\,")).remove(QStringLiteral("\\/\\fR"));
    for (const char *usage : {"compose BASE OVERLAY -o OUT", "video BASE OVERLAY -o OUT", "batch MANIFEST", "--help | --version"})
        EXPECT_TRUE(plain.contains(QString::fromLatin1(usage))) << usage << "\n" << section.toStdString();
#endif
}

} // namespace
