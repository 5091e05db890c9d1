#pragma once
// What each command of zentrova-cli accepts: its operands and its options, each with its value and
// its line of help. The parsers take their options from here, and --help (so the manual page made
// from it) and the shell completion are made from here, so none of them can name an option that
// another does not.

#include <QList>
#include <QString>

// What an option's value is, for the completion: a file name gets file names offered.
enum class CliValue { None, Number, Text, File };

struct CliOption {
    const char *shortName;  // "-o", or null
    const char *longName;   // "--output"
    const char *valueName;  // "OUT" as the help writes it; null for an option without a value
    CliValue value;
    const char *help;       // one paragraph, English; wrapped when shown

    bool takesValue() const { return value != CliValue::None; }
    // "-o, --output OUT", as the help lists it.
    QString synopsis() const;
    bool isNamed(const QString &name) const;
};

// A set of options that several commands share, listed once in the help under its heading.
struct CliOptionGroup {
    const char *heading;  // "Options of compose and video:"
    QList<CliOption> options;
};

// What follows a command's name: pictures, or a manifest.
enum class CliOperands { Pictures, Manifest };

struct CliCommandSyntax {
    const char *name;       // "compose"
    const char *synopsis;   // "BASE OVERLAY -o OUT [OPTION]..."
    CliOperands operands;
    QList<const CliOptionGroup *> groups;

    // The option of this command with that name (short or long), or null.
    const CliOption *find(const QString &name) const;
    QList<const CliOption *> options() const;
};

// compose, video and batch, in the order the help lists them.
const QList<CliCommandSyntax> &cliCommands();
// The command of that name, or null.
const CliCommandSyntax *findCliCommand(const QString &name);

// The option groups, each once, in the order the help lists them.
QList<const CliOptionGroup *> cliOptionGroups();

// What zentrova-cli takes in place of a command: --help and --version.
QList<const CliOption *> cliOptionsWithoutCommand();
