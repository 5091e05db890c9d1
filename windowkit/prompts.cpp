#include "windowkit/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

QString runFileDialog(QWidget *parent, const Prompts::FileDialogOptions &options, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, options.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(options.nameFilters);
    if (!options.selectedFilter.isEmpty())
        dialog.selectNameFilter(options.selectedFilter);
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    if (!options.initialPath.isEmpty()) {
        if (QFileInfo(options.initialPath).isDir())
            dialog.setDirectory(options.initialPath);
        else
            dialog.selectFile(options.initialPath);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString DesktopPrompts::openFile(QWidget *parent, const FileDialogOptions &options)
{
    return runFileDialog(parent, options, QFileDialog::AcceptOpen);
}

QString DesktopPrompts::saveFile(QWidget *parent, const FileDialogOptions &options)
{
    return runFileDialog(parent, options, QFileDialog::AcceptSave);
}

QAction *DesktopPrompts::popupMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}

void DesktopPrompts::message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool Prompts::ask(QWidget *, const QString &, const QString &) { return false; }

bool DesktopPrompts::ask(QWidget *parent, const QString &title, const QString &question)
{
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void DesktopPrompts::beep()
{
    QApplication::beep();
}

void DesktopPrompts::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

namespace {
Prompts *installedPrompts = nullptr;
}

Prompts &prompts()
{
    static DesktopPrompts desktop;
    return installedPrompts ? *installedPrompts : desktop;
}

void setPrompts(Prompts *replacement)
{
    installedPrompts = replacement;
}
