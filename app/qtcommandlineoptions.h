#pragma once
// The options QApplication takes out of the command line for itself (-platform, -style, -display,
// ...), known here so that the window program can read its own command line, and refuse a wrong
// one, before there is an application object: making one needs a display.

#include <QStringList>

// arguments without Qt's options and their values, in either form Qt accepts ("-style x" and
// "--style x", "-style=x" where Qt takes that too). Like Qt, looks at every argument, "--" included.
QStringList withoutQtOptions(const QStringList &arguments);
