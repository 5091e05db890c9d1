// zentrova-cli's command line: what each form asks for, and the usage errors with the option and
// range they name.

#include "cli/batchcommandline.h"
#include "cli/clioptions.h"
#include "cli/commandline.h"
#include "cli/helptext.h"

#include <gtest/gtest.h>

namespace {

QStringList words(const char *line) { return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Run without any slider option, compose takes transparency 125, zoom 100 and x and y 0, and
// leaves the overlay's alpha off. The last check puts --keep-alpha between the two pictures of a
// video line, so the flag is taken wherever it stands.
TEST(CommandLine, SliderOptionsDefaultToTheSlidersResetPositions)
{
    const CliRequest request = parseCommandLine(words("compose base.png over.jpg -o out.png"));
    EXPECT_EQ(request.command, CliCommand::Compose);
    EXPECT_EQ(request.base, u"base.png");
    EXPECT_EQ(request.overlay, u"over.jpg");
    EXPECT_EQ(request.output, u"out.png");
    EXPECT_EQ(request.sliders.transparency, 125);
    EXPECT_EQ(request.sliders.zoom, 100);
    EXPECT_EQ(request.sliders.x, 0);
    EXPECT_EQ(request.sliders.y, 0);
    EXPECT_FALSE(request.keepOverlayAlpha);
    EXPECT_TRUE(parseCommandLine(words("video a.png --keep-alpha b.png -o c.mp4")).keepOverlayAlpha);
}

// Options come before, between and after the pictures, in both the "--name value" and the
// "--name=value" forms. Each slider value here sits at an end of its range (zoom 1000,
// transparency 0, x and y 99), so the ends themselves are accepted.
TEST(CommandLine, OptionsInAnyPlaceAndEitherForm)
{
    const CliRequest request =
        parseCommandLine(words("video --zoom=1000 a.gif --transparency 0 b.tif --x 99 --output=v.webm --y=99"));
    EXPECT_EQ(request.command, CliCommand::Video);
    EXPECT_EQ(request.base, u"a.gif");
    EXPECT_EQ(request.overlay, u"b.tif");
    EXPECT_EQ(request.output, u"v.webm");
    EXPECT_EQ(request.sliders.transparency, 0);
    EXPECT_EQ(request.sliders.zoom, 1000);
    EXPECT_EQ(request.sliders.x, 99);
    EXPECT_EQ(request.sliders.y, 99);

    // After "--" a name that looks like an option is a picture; a video may have any extension.
    const CliRequest dashed = parseCommandLine(words("video -o clip -- -base.png --zoom"));
    EXPECT_EQ(dashed.base, u"-base.png");
    EXPECT_EQ(dashed.overlay, u"--zoom");
    EXPECT_EQ(dashed.output, u"clip");
}

// The table that --help, the manual page and the completion are made from is the parsers' own: each
// command takes every option the table gives it, and refuses the other commands' options.
TEST(CommandLine, EachCommandTakesTheOptionsOfItsTableAndNoOthers)
{
    // Every option gets a value its own parser takes. --shard gets "0/2", file options get
    // "c.png", and the rest get "10", which lies inside each numeric range the usage cases show:
    // 0–250, 1–1000 and 0–99.
    const auto valueFor = [](const CliOption &option) {
        if (QLatin1String(option.longName) == QLatin1String("--shard"))
            return QStringLiteral("0/2");
        return option.value == CliValue::File ? QStringLiteral("c.png") : QStringLiteral("10");
    };
    // Apart from the option under test, each line is one the parser accepts: batch gets just a
    // jobs file, and the other commands get two pictures and -o c.png. So a UsageError can come
    // only from the added option, and any other exception escapes and fails the test.
    const auto accepts = [](const QString &command, const QStringList &option) {
        try {
            if (command == QLatin1String("batch"))
                parseBatchCommandLine(QStringList{QStringLiteral("jobs.csv")} + option);
            else
                parseCommandLine(QStringList{command, QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("-o"),
                                             QStringLiteral("c.png")} + option);
            return true;
        } catch (const UsageError &) {
            return false;
        }
    };
    // Every command is tried with every option of every command, its own included. Acceptance must
    // match exactly whether the command's table finds the long name, so a missing entry or an
    // extra one both fail.
    for (const CliCommandSyntax &command : cliCommands()) {
        const QString name = QLatin1String(command.name);
        for (const CliCommandSyntax &other : cliCommands()) {
            for (const CliOption *option : other.options()) {
                QStringList words{QLatin1String(option->longName)};
                if (option->takesValue())
                    words.append(valueFor(*option));
                EXPECT_EQ(accepts(name, words), command.find(QLatin1String(option->longName)) != nullptr)
                    << command.name << " " << option->longName;
                // The short name is tried, with the same value, only on commands whose table holds
                // the option. The other commands were already checked to refuse the long form.
                if (option->shortName && command.find(QLatin1String(option->longName))) {
                    words.first() = QLatin1String(option->shortName);
                    EXPECT_TRUE(accepts(name, words)) << command.name << " " << option->shortName;
                }
            }
        }
    }
}

TEST(CommandLine, HelpAndVersion)
{
    EXPECT_EQ(parseCommandLine(words("--help")).command, CliCommand::Help);
    // -h wins even on a line with one picture, no output and a zoom of 0. That line would
    // otherwise give a usage error, so help is chosen before any of these are checked.
    EXPECT_EQ(parseCommandLine(words("compose a.png --zoom 0 -h")).command, CliCommand::Help);
    EXPECT_EQ(parseCommandLine(words("--version")).command, CliCommand::Version);
    // Each fragment must appear verbatim, spacing included, so the help text keeps this layout of
    // names and value placeholders.
    for (const char *option : {"-o, --output OUT", "--keep-alpha", "--transparency T", "--zoom Z", "--x X", "--y Y", "--help", "--version"})
        EXPECT_TRUE(helpText().contains(QString::fromUtf8(option))) << option;
}

struct UsageCase {
    const char *line;
    const char *message;  // a part of the message
};

class CommandLineUsage : public testing::TestWithParam<UsageCase>
{};

// Reaching FAIL() means the line was accepted. An exception of another type is not caught here, so
// the test fails on it as well.
TEST_P(CommandLineUsage, IsRefusedWithAMessageNamingTheProblem)
{
    try {
        parseCommandLine(words(GetParam().line));
        FAIL() << "accepted: " << GetParam().line;
    } catch (const UsageError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(GetParam().message))) << error.what();
    }
}

// The numbers are range errors rather than overflow: --y 99999999999 is reported as outside 0 to
// 99. The last value has 70 digits and is quoted by its first 40, an ellipsis and its last 16
// ("5678901234567890"). The "\n" case leaves the line break in the zoom's value, because words()
// splits only on spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    testing::Values(UsageCase{"", "no command"}, UsageCase{"blend a.png b.png -o c.png", "unknown command \"blend\""},
                    UsageCase{"--version compose", "--version takes nothing else"},
                    UsageCase{"compose a.png b.png -o c.png --transparency 251", "--transparency takes a whole number from 0 to 250, not \"251\""},
                    UsageCase{"compose a.png b.png -o c.png --transparency -1", "from 0 to 250, not \"-1\""},
                    UsageCase{"compose a.png b.png -o c.png --zoom 0", "--zoom takes a whole number from 1 to 1000, not \"0\""},
                    UsageCase{"compose a.png b.png -o c.png --zoom 1001", "from 1 to 1000"},
                    UsageCase{"compose a.png b.png -o c.png --zoom 12.5", "not \"12.5\""},
                    UsageCase{"compose a.png b.png -o c.png --zoom 1e2", "not \"1e2\""},
                    UsageCase{"compose a.png b.png -o c.png --zoom=50\n", "--zoom takes a whole number from 1 to 1000"},
                    UsageCase{"compose a.png b.png -o c.png --x 100", "--x takes a whole number from 0 to 99, not \"100\""},
                    UsageCase{"compose a.png b.png -o c.png --y 99999999999", "--y takes a whole number from 0 to 99"},
                    UsageCase{"compose a.png b.png -o c.png --x=", "--x takes a whole number from 0 to 99, not \"\""},
                    UsageCase{"compose a.png b.png -o c.png --zoom", "--zoom needs a value"},
                    UsageCase{"compose a.png b.png -o c.png --scale 2", "unknown option \"--scale\""},
                    UsageCase{"compose a.png b.png -o c.png --keep-alpha=1", "--keep-alpha takes no value"},
                    UsageCase{"compose a.png -o c.png", "two pictures are needed"},
                    UsageCase{"compose a.png b.png c.png -o d.png", "two pictures are needed"},
                    UsageCase{"compose a.png b.png", "output file is missing"},
                    UsageCase{"compose a.png b.png --output=", "--output needs a file name"},
                    UsageCase{"compose a.png b.png -o c.gif", "\"c.gif\" must end in .png, .jpg, .jpeg, .bmp, .tif or .tiff"},
                    UsageCase{"compose a.png b.png -o picture", "must end in"},
                    // A runaway value is quoted by its start and end.
                    UsageCase{"compose a.png b.png -o c.png --zoom 1234567890123456789012345678901234567890123456789012345678901234567890",
                              "not \"1234567890123456789012345678901234567890\u20265678901234567890\""}));

} // namespace
