// The window program's command line: what it accepts, and that --help and --version answer on a
// terminal without a display.

#include "app/windowcommandline.h"
#include "support/programrun.h"
#include "support/qtprinters.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct Case {
    QStringList arguments;
    WindowCommand command;
    QStringList pictures;
};

TEST(WindowCommandLine, AcceptsUpToTwoPicturesAndTheTwoQuestions)
{
    const Case cases[] = {
        {{}, WindowCommand::Run, {}},
        {{"base.png"}, WindowCommand::Run, {"base.png"}},
        {{"base.png", "over.jpg"}, WindowCommand::Run, {"base.png", "over.jpg"}},
        {{"-"}, WindowCommand::Run, {"-"}},
        {{"--", "--help", "-x.png"}, WindowCommand::Run, {"--help", "-x.png"}},
        {{"--help"}, WindowCommand::Help, {}},
        {{"a.png", "-h"}, WindowCommand::Help, {}},
        {{"--version"}, WindowCommand::Version, {}},
    };
    for (const Case &c : cases) {
        const WindowRequest request = parseWindowCommandLine(c.arguments);
        EXPECT_EQ(int(request.command), int(c.command)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.pictures, c.pictures) << c.arguments.join(' ').toStdString();
    }
}

TEST(WindowCommandLine, RefusesUnknownOptionsAndAThirdPicture)
{
    for (const QStringList &arguments : {QStringList{"--zoom", "3"}, QStringList{"a.png", "b.png", "c.png"}})
        EXPECT_THROW(parseWindowCommandLine(arguments), WindowUsageError) << arguments.join(' ').toStdString();
}

// The window system is xcb without a display: anything that touched it would fail.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

TEST(WindowProgram, AnswersHelpAndVersionWithoutADisplay)
{
    const ProgramRun help = runProgram(QStringLiteral(ZENTROVA_EXE), {"--help"}, {}, withoutDisplay());
    EXPECT_TRUE(help.exitedNormally);
    EXPECT_EQ(help.exitCode, 0) << help.standardError.toStdString();
    EXPECT_TRUE(help.standardOutput.startsWith("Usage: zentrova [OPTION]... [BASE [OVERLAY]]\n"));

    const ProgramRun version = runProgram(QStringLiteral(ZENTROVA_EXE), {"--version"}, {}, withoutDisplay());
    EXPECT_EQ(version.exitCode, 0) << version.standardError.toStdString();
    EXPECT_EQ(version.standardOutput, QStringLiteral("KESTRANI - Zentrova 2.2\n"));
}

TEST(WindowProgram, AWrongCommandLineEndsWithStatus2)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramRun run = runProgram(QStringLiteral(ZENTROVA_EXE), {"--no-such-option"}, {}, environment);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.standardError.contains("unknown option \"--no-such-option\"")) << run.standardError.toStdString();
}

} // namespace
