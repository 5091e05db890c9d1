// The window program's command line: what it accepts, and that --help, --version and a usage error
// answer on a terminal without a display.

#include "app/qtcommandlineoptions.h"
#include "app/windowcommandline.h"
#include "support/programrun.h"
#include "support/qtprinters.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// One row of the table: the arguments, the command expected, the pictures kept, and the names
// beyond the first two that are reported as not loaded.
struct Case {
    QStringList arguments;
    WindowCommand command;
    QStringList pictures;
    QStringList notLoaded;
};

TEST(WindowCommandLine, TakesTwoPicturesAndTheTwoQuestions)
{
    // A help option anywhere wins and drops the pictures, so "a.png -h" gives Help with none.
    // After "--", words that look like options are taken as picture names. "-" is a picture name
    // too.
    const Case cases[] = {
        {{}, WindowCommand::Run, {}, {}},
        {{"base.png"}, WindowCommand::Run, {"base.png"}, {}},
        {{"base.png", "over.jpg"}, WindowCommand::Run, {"base.png", "over.jpg"}, {}},
        // Three files dropped on the program's icon: the desktop names them all.
        {{"a.png", "b.png", "c.png"}, WindowCommand::Run, {"a.png", "b.png"}, {"c.png"}},
        {{"a.png", "b.png", "c.png", "d e.png"}, WindowCommand::Run, {"a.png", "b.png"}, {"c.png", "d e.png"}},
        {{"-"}, WindowCommand::Run, {"-"}, {}},
        {{"--", "--help", "-x.png"}, WindowCommand::Run, {"--help", "-x.png"}, {}},
        {{"--help"}, WindowCommand::Help, {}, {}},
        {{"a.png", "-h"}, WindowCommand::Help, {}, {}},
        {{"--version"}, WindowCommand::Version, {}, {}},
    };
    for (const Case &c : cases) {
        const WindowRequest request = parseWindowCommandLine(c.arguments);
        // Cast to int so a mismatch prints as a number.
        EXPECT_EQ(int(request.command), int(c.command)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.pictures, c.pictures) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.notLoaded, c.notLoaded) << c.arguments.join(' ').toStdString();
    }
    // Only the last part of each path is named, so a full path to c.png shows as "c.png". An empty
    // list gives an empty text, so nothing is said.
    EXPECT_EQ(notLoadedText({"/home/me/c.png", "d e.png"}), QStringLiteral("Only two pictures load at a time; not loaded: c.png, d e.png"));
    EXPECT_EQ(notLoadedText({}), QString());
}

TEST(WindowCommandLine, RefusesUnknownOptions)
{
    // Qt's options are taken out first, so "-platformx", which only starts like "-platform", still
    // reaches the parser and makes it throw.
    for (const QStringList &arguments : {QStringList{"--zoom", "3"}, QStringList{"a.png", "-x"}, QStringList{"-platformx"}})
        EXPECT_THROW(parseWindowCommandLine(withoutQtOptions(arguments)), WindowUsageError) << arguments.join(' ').toStdString();
}

// Qt takes these out of the command line itself, with their values, wherever they stand.
TEST(WindowCommandLine, LeavesQtsOwnOptionsToQt)
{
    // Each row pairs a command line with what is left once Qt's options, and the value after those
    // that take one, are removed.
    const struct {
        QStringList arguments, remaining;
    } cases[] = {
        {{"-platform", "offscreen", "a.png"}, {"a.png"}},
        {{"--platform", "xcb", "--help"}, {"--help"}},
        {{"a.png", "-style", "fusion", "-style=windows", "b.png"}, {"a.png", "b.png"}},
        {{"-display", ":1", "-geometry", "800x600", "-reverse", "-qwindowtitle", "x y"}, {}},
        {{"-qmljsdebugger=port:1234", "-stylesheet=a.qss", "-session", "s1", "-name", "z"}, {}},
        {{"--", "-reverse", "-style.png"}, {"--", "-style.png"}},
        {{"-platformx", "-reverse=1"}, {"-platformx", "-reverse=1"}},
        {{"-platform"}, {}},
    };
    // "-style=windows" goes as one word. After "--", "-reverse" is still removed, but "--" itself
    // and "-style.png" stay. "-platformx" and "-reverse=1" match no option exactly, so they stay.
    // A trailing "-platform" with no value is dropped alone.
    for (const auto &c : cases)
        EXPECT_EQ(withoutQtOptions(c.arguments), c.remaining) << c.arguments.join(' ').toStdString();
}

// The window system is xcb without a display: anything that touched it would fail.
QProcessEnvironment withoutDisplay()
{
    // Start from the running environment so that everything else the program needs from it stays
    // as it was.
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
    // Only the first line of the help text is checked.
    EXPECT_TRUE(help.standardOutput.startsWith("Usage: zentrova [OPTION]... [BASE [OVERLAY]]\n"));

    const ProgramRun version = runProgram(QStringLiteral(ZENTROVA_EXE), {"--version"}, {}, withoutDisplay());
    EXPECT_EQ(version.exitCode, 0) << version.standardError.toStdString();
    EXPECT_EQ(version.standardOutput, QStringLiteral("KESTRANI - Zentrova 2.2\n"));
}

// Said on the terminal before any window system is touched: with no display at all, and with the
// platform left for Qt to choose or named as xcb.
TEST(WindowProgram, AWrongCommandLineEndsWithStatus2WithoutADisplay)
{
    // The platform variable is removed too, so Qt would choose one itself; the usage error must
    // still come before that choice.
    QProcessEnvironment noPlatform = withoutDisplay();
    noPlatform.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const struct {
        QProcessEnvironment environment;
        QStringList arguments;
        const char *said;
    } cases[] = {
        {noPlatform, {"--bogus"}, "zentrova: unknown option \"--bogus\"\n"},
        {withoutDisplay(), {"--bogus"}, "zentrova: unknown option \"--bogus\"\n"},
        {withoutDisplay(), {"-platform", "xcb", "a.png", "--zoom"}, "zentrova: unknown option \"--zoom\"\n"},
    };
    for (const auto &c : cases) {
        const ProgramRun run = runProgram(QStringLiteral(ZENTROVA_EXE), c.arguments, {}, c.environment);
        EXPECT_TRUE(run.exitedNormally) << c.arguments.join(' ').toStdString();
        // Status 2 marks a usage error, apart from the 0 of help and version.
        EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.startsWith(QString::fromUtf8(c.said))) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains("Try \"zentrova --help\"")) << run.standardError.toStdString();
    }
}

} // namespace
