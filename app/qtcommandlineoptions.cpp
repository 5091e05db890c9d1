/*
 * Removes Qt's own options, with their values, from an argument list and keeps every other word in
 * order. Each word that starts with '-' (or '--', treated the same) is matched against the table,
 * whose two flags say whether the option takes the next argument as its value, a value attached
 * after '=', or neither.
 */
#include "app/qtcommandlineoptions.h"

namespace {

struct QtOption {
    const char *name;    // without its leading '-'
    bool takesValue;     // the next argument
    bool takesAttached;  // "-name=value"
};

// QGuiApplication's and QApplication's options and those of the X11 platform, as Qt 6 reads them.
constexpr QtOption qtOptions[] = {
    {"platform", true, false},        {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},          {"qwindowgeometry", true, false},    {"geometry", true, false},
    {"qwindowtitle", true, false},    {"title", true, false},              {"qwindowicon", true, false},
    {"icon", true, false},            {"session", true, false},            {"display", true, false},
    {"name", true, false},            {"visual", true, false},             {"style", true, true},
    {"stylesheet", true, true},       {"qmljsdebugger", false, true},      {"reverse", false, false},
    {"widgetcount", false, false},    {"testability", false, false},       {"sync", false, false},
    {"nograb", false, false},         {"dograb", false, false},
};

} // namespace

QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList remaining;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString word = arguments.at(i);
        // A leading "--" becomes "-", so "--style" matches like "-style"; "--" alone becomes "-",
        // which matches no option and is kept.
        if (word.startsWith(QLatin1String("--")))
            word.remove(0, 1);
        const QtOption *taken = nullptr;
        bool attached = false;
        if (word.startsWith(QLatin1Char('-'))) {
            for (const QtOption &option : qtOptions) {
                const QString name = QLatin1Char('-') + QLatin1String(option.name);
                // A bare name counts when it takes the next word, or when it is a plain switch;
                // "-qmljsdebugger" alone, which takes only an attached value, is kept.
                if (word == name && (option.takesValue || !option.takesAttached)) {
                    taken = &option;
                    break;
                }
                // "-style=fusion" is taken whole; attached stays true, so the next word is not
                // skipped.
                if (option.takesAttached && word.startsWith(name + QLatin1Char('='))) {
                    taken = &option;
                    attached = true;
                    break;
                }
            }
        }
        if (!taken) {
            // The word as given is kept, not the form with one dash removed.
            remaining.append(arguments.at(i));
            continue;
        }
        // Skips the value, for example ["-style", "fusion", "a.png"] leaves ["a.png"]; a
        // value-taking option given last simply ends the loop.
        if (taken->takesValue && !attached)
            ++i;
    }
    return remaining;
}
