// What the package puts on a desktop: the menu entry and the AppStream metainfo pass their
// validators, and zentrova-cli's bash completion offers what the program's --help lists.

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
    if (tool == QLatin1String("desktop-file-validate"))
        EXPECT_TRUE((run.standardOutput + run.standardError).trimmed().isEmpty()) << run.standardOutput.toStdString();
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

TEST(Packaging, BashCompletionFollowsTheHelpText)
{
    EXPECT_EQ(completions({}, QString()), QStringList({"--help", "--version", "batch", "compose", "video"}));
    EXPECT_EQ(completions({QStringLiteral("compose")}, QStringLiteral("--z")), QStringList{"--zoom"});
    EXPECT_EQ(completions({QStringLiteral("video"), QStringLiteral("a.png")}, QStringLiteral("--t")),
              QStringList{"--transparency"});
    // A value is expected after --zoom: no option names are offered there.
    EXPECT_EQ(completions({QStringLiteral("compose"), QStringLiteral("--zoom")}, QStringLiteral("--")), QStringList{});
}

} // namespace
