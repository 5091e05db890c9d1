/*
 * Gives the main window its keyboard and screen-reader access. It finds actions, menus, buttons,
 * labels and sliders by object name and gives them shortcuts, underlined access letters, label
 * buddies and translated accessible names. A table entry whose object is not found is skipped, so
 * the form may lack some of them. Access letters are put into each object's current text, so the
 * texts must be set before SetUpKeyboardAccess runs.
 */
#include "app/keyboardaccess.h"

#include "base/translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSlider>

namespace {

// The letter is matched against the text regardless of case, so 'x' in "Exit" marks the lower-case
// x.
struct Mnemonic {
    const char *objectName;
    char letter;
};

// Letters that do not clash within one menu or within the window.
constexpr Mnemonic mnemonics[] = {
    {"File1", 'F'},          {"AddFile1", '1'},          {"LoadImage21", '2'},           {"ExporttoImage1", 'I'},
    {"ExporttoVideo1", 'V'}, {"KeepOverlayAlpha1", 'K'}, {"Exit1", 'x'},                 {"Help1", 'H'},
    {"Help2", 'O'},          {"UpdateNotifications1", 'U'}, {"SendFeedback1", 'F'},      {"About1", 'A'},
    {"LoadasImage11", '1'},  {"LoadasImage21", '2'},     {"BitBtn1", '1'},               {"BitBtn2", '2'},
    {"Label4", 'T'},         {"Label5", 'Z'},            {"Label6", 'X'},                {"Label7", 'Y'},
    {"PlayFade1", 'P'},
};

struct Shortcut {
    const char *objectName;
    QKeySequence key;
};

struct Buddy {
    const char *label;
    const char *control;
};

// With a buddy set, a label's access letter (Alt+T for Label4) moves the focus to its slider
// instead of to the label.
constexpr Buddy buddies[] = {
    {"Label4", "TrackBar1"}, {"Label5", "TrackBar2"}, {"Label6", "TrackBar3"}, {"Label7", "TrackBar4"},
};

struct AccessibleName {
    const char *objectName;
    const char *name;
};

constexpr AccessibleName accessibleNames[] = {
    {"BitBtn1", "Load Image #1"},   {"BitBtn2", "Load Image #2"},     {"Label1", "Image #1 file"},
    {"Label2", "Image #2 file"},    {"TrackBar1", "Transparency"},    {"TrackBar2", "Zoom"},
    {"TrackBar3", "X"},             {"TrackBar4", "Y"},               {"Image1", "Image #1"},
    {"Image2", "Image #2"},         {"Image3", "Preview"},            {"Memo1", "Encoder output"},
    {"StatusBar1", "Status"},       {"MainMenu1", "Main menu"},
};

// An object that is none of these four types keeps its text. A QMenu matches before the widget
// casts, so its title is marked rather than its widget text.
void applyMnemonic(QObject *object, QChar letter)
{
    if (auto *action = qobject_cast<QAction *>(object))
        action->setText(withMnemonic(action->text(), letter));
    else if (auto *menu = qobject_cast<QMenu *>(object))
        menu->setTitle(withMnemonic(menu->title(), letter));
    else if (auto *button = qobject_cast<QAbstractButton *>(object))
        button->setText(withMnemonic(button->text(), letter));
    else if (auto *label = qobject_cast<QLabel *>(object))
        label->setText(withMnemonic(label->text(), letter));
}

} // namespace

// Text that already holds an "&" is returned as it is, so an existing access letter or a literal
// "&&" survives and a second call changes nothing. Otherwise "&" goes before the first match of
// the letter in either case: "Exit" with 'x' gives "E&xit". Text without the letter is returned
// unchanged.
QString withMnemonic(const QString &text, QChar letter)
{
    if (text.contains(QLatin1Char('&')))
        return text;
    const qsizetype at = text.indexOf(letter, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    return text.left(at) + QLatin1Char('&') + text.mid(at);
}

void SetUpKeyboardAccess(QWidget *form)
{
    // Standard keys where the desktop has one for the job; the others follow the same pattern.
    const Shortcut shortcuts[] = {
        {"AddFile1", QKeySequence(QKeySequence::Open)},
        {"LoadImage21", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"ExporttoImage1", QKeySequence(QKeySequence::Save)},
        {"ExporttoVideo1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"PlayFade1", QKeySequence(Qt::Key_F5)},
        {"Exit1", QKeySequence(QKeySequence::Quit)},
        {"Help2", QKeySequence(QKeySequence::HelpContents)},
    };
    for (const Shortcut &shortcut : shortcuts) {
        if (auto *action = form->findChild<QAction *>(QLatin1String(shortcut.objectName))) {
            action->setShortcut(shortcut.key);
            // The key is also shown beside the entry when it appears in a context menu.
            action->setShortcutVisibleInContextMenu(true);
        }
    }

    // Object names are unique among actions, menus and widgets alike, so one lookup finds each.
    for (const Mnemonic &mnemonic : mnemonics) {
        if (QObject *object = form->findChild<QObject *>(QLatin1String(mnemonic.objectName)))
            applyMnemonic(object, QLatin1Char(mnemonic.letter));
    }

    for (const Buddy &buddy : buddies) {
        auto *label = form->findChild<QLabel *>(QLatin1String(buddy.label));
        auto *control = form->findChild<QWidget *>(QLatin1String(buddy.control));
        if (label && control)
            label->setBuddy(control);
    }

    // Names pass through Translate here, so they are in the language in use when this runs.
    for (const AccessibleName &entry : accessibleNames) {
        if (auto *widget = form->findChild<QWidget *>(QLatin1String(entry.objectName)))
            widget->setAccessibleName(Translate(QString::fromLatin1(entry.name)));
    }
}
