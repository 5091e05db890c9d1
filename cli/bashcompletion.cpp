/*
 * Builds the text of a bash completion function from the program's own command table and option
 * lists. names() and pictureExtensions() turn option entries and picture file types into the word
 * lists the script's shell variables hold. bashCompletionScript() writes one case branch per
 * command and fills the three placeholders of a fixed template. The first word completes from the
 * command names plus the options that work without a command; every later word goes through the
 * branch of the command typed first.
 */
#include "cli/bashcompletion.h"

#include "cli/clioptions.h"
#include "compositing/pictureloader.h"

#include <QStringList>

namespace {

// The names of options, each as the command line takes it, space-separated.
QString names(const QList<const CliOption *> &options, bool (*wanted)(const CliOption &))
{
    // wanted picks which options enter the list, so one function makes the full list, the list of
    // options taking a value and the list of options naming a file.
    QStringList list;
    for (const CliOption *option : options) {
        if (!wanted(*option))
            continue;
        // The short name comes before the long one, as in "-j --jobs"; an option without a short
        // name adds only its long name.
        if (option->shortName)
            list.append(QLatin1String(option->shortName));
        list.append(QLatin1String(option->longName));
    }
    // Keeps the first of any repeated name, so each name appears once in the word list the script
    // matches against.
    list.removeDuplicates();
    return list.join(QLatin1Char(' '));
}

// The extensions of the pictures the loader reads, as _filedir takes them (it adds the upper case).
QString pictureExtensions()
{
    QStringList extensions;
    for (const PictureFileType &type : pictureFileTypes())
        extensions.append(type.extension);
    // Joined with bars, so types with extensions png and jpg give "png|jpg", one pattern for
    // _filedir.
    return extensions.join(QLatin1Char('|'));
}

} // namespace

QString bashCompletionScript()
{
    QStringList commands;
    for (const CliCommandSyntax &command : cliCommands())
        commands.append(QLatin1String(command.name));
    // Options accepted with no command; the script offers them together with the command names at
    // the first word.
    const QString alone = names(cliOptionsWithoutCommand(), [](const CliOption &) { return true; });

    QString cases;
    for (const CliCommandSyntax &command : cliCommands()) {
        // Each branch sets the four variables options, valued, files and operands that the rest of
        // the script reads.
        const QList<const CliOption *> options = command.options();
        cases += QStringLiteral("        %1)\n").arg(QLatin1String(command.name));
        cases += QStringLiteral("            options='%1'\n").arg(names(options, [](const CliOption &) { return true; }));
        // After a word in valued, the next word is that option's value and is never completed as
        // an option.
        cases += QStringLiteral("            valued='%1'\n").arg(names(options, [](const CliOption &o) { return o.takesValue(); }));
        cases += QStringLiteral("            files='%1'\n")
                     .arg(names(options, [](const CliOption &o) { return o.value == CliValue::File; }));
        // Commands that take pictures get the extension pattern; for the others the pattern is
        // empty, so _filedir offers any file.
        cases += command.operands == CliOperands::Pictures ? QStringLiteral("            operands='%1'\n").arg(pictureExtensions())
                                                           : QStringLiteral("            operands=''\n");
        cases += QStringLiteral("            ;;\n");
    }

    // The three-argument arg() fills %1, %2 and %3 in a single pass, so a percent sign inside the
    // case text is not substituted again.
    return QStringLiteral(
               "# bash completion for zentrova-cli\n"
               "#\n"
               "# Made from zentrova-cli's own table of commands and options when it was built: it offers what\n"
               "# each command accepts, as the program's --help lists it.\n"
               "\n"
               "_zentrova_cli()\n"
               "{\n"
               "    local cur prev words cword split\n"
               "    # -s: \"--output=name\" is taken as the option and the value being written.\n"
               "    _init_completion -s || return\n"
               "\n"
               "    if ((cword == 1)); then\n"
               "        COMPREPLY=($(compgen -W '%1 %2' -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "\n"
               "    local options valued files operands\n"
               "    case ${words[1]} in\n"
               "%3"
               "        *)\n"
               "            return\n"
               "            ;;\n"
               "    esac\n"
               "\n"
               "    # After \"--\" every word is an operand.\n"
               "    local i\n"
               "    for ((i = 2; i < cword; i++)); do\n"
               "        if [[ ${words[i]} == -- ]]; then\n"
               "            _filedir \"$operands\"\n"
               "            return\n"
               "        fi\n"
               "    done\n"
               "\n"
               "    # The word after an option that takes a value is that value: a file for the options that\n"
               "    # name one, nothing to offer for a number.\n"
               "    if [[ \" $valued \" == *\" $prev \"* ]]; then\n"
               "        [[ \" $files \" == *\" $prev \"* ]] && _filedir\n"
               "        return\n"
               "    fi\n"
               "\n"
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "\n"
               "    _filedir \"$operands\"\n"
               "} &&\n"
               "    complete -F _zentrova_cli zentrova-cli\n")
        .arg(commands.join(QLatin1Char(' ')), alone, cases);
}
