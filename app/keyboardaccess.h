#pragma once
// The main window's keyboard and accessibility layer: menu and label mnemonics, the standard
// shortcuts, labels as buddies of their sliders, and a name for every control that assistive
// technology reads out. Applied once the texts have been translated.

#include <QString>

class QWidget;

// Marks the first occurrence of letter in text (either case) as the mnemonic; a text without the
// letter, as a translation may be, is left as it is.
QString withMnemonic(const QString &text, QChar letter);

// form is the main window; its controls are found by their object names.
void SetUpKeyboardAccess(QWidget *form);
