#pragma once
// Answers the main window's prompts while a benchmark drives it: the save dialog gets a fixed
// name, messages go to standard error (a benchmark must never wait on a person).

#include "windowkit/prompts.h"

#include <cstdio>

class BenchPrompts : public Prompts
{
public:
    BenchPrompts() { setPrompts(this); }
    ~BenchPrompts() override { setPrompts(nullptr); }

    QString saveAnswer;

    QString openFile(QWidget *, const FileDialogOptions &) override { return {}; }
    QString saveFile(QWidget *, const FileDialogOptions &) override { return saveAnswer; }
    QAction *popupMenu(QMenu *, const QPoint &) override { return nullptr; }
    void message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void beep() override {}
    void openUrl(const QUrl &) override {}
};
