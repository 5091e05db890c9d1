/*
 * Backs the Prompts interface with the real desktop dialogs and holds the process-wide choice of
 * which Prompts object windows get. Both file prompts share one helper that builds a QFileDialog
 * from FileDialogOptions; they differ only in accept mode and file mode. When video choices are
 * requested, the helper switches to Qt's own dialog to add a check box and a width box. It writes
 * their values back only when a file is accepted. prompts() returns the object given to
 * setPrompts, or a function-local DesktopPrompts when none is set.
 */
#include "windowkit/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>

#include "base/translate.h"

namespace {

QString runFileDialog(QWidget *parent, const Prompts::FileDialogOptions &options, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, options.title);
    dialog.setAcceptMode(mode);
    // Opening requires a file that already exists; saving accepts a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(options.nameFilters);
    if (!options.selectedFilter.isEmpty())
        dialog.selectNameFilter(options.selectedFilter);
    dialog.setDefaultSuffix(options.defaultSuffix);
    // The option is the inverse of the flag, so confirmOverwrite true keeps Qt's overwrite
    // question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    if (!options.initialPath.isEmpty()) {
        // A folder becomes the starting directory; anything else is preselected as the file name.
        if (QFileInfo(options.initialPath).isDir())
            dialog.setDirectory(options.initialPath);
        else
            dialog.selectFile(options.initialPath);
    }
    QCheckBox *playOnce = nullptr;
    QSpinBox *width = nullptr;
    if (options.videoChoices) {
        // The desktop's own dialog takes no extra controls; Qt's does, below its file type.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // If the layout is not a grid, no controls are added, both pointers stay null and
        // videoChoices is left unchanged.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            auto *row = new QHBoxLayout;
            playOnce = new QCheckBox(Translate(QStringLiteral("&Play once (animations)")), &dialog);
            playOnce->setObjectName(QStringLiteral("PlayOnce"));
            playOnce->setChecked(options.videoChoices->playOnce);
            auto *widthLabel = new QLabel(Translate(QStringLiteral("Frame &width:")), &dialog);
            width = new QSpinBox(&dialog);
            width->setObjectName(QStringLiteral("FrameWidth"));
            // At the minimum of 0 the box shows the special text instead of a number.
            width->setRange(0, 16384);
            width->setSpecialValueText(Translate(QStringLiteral("the picture's")));
            width->setSuffix(QStringLiteral(" px"));
            width->setValue(options.videoChoices->width);
            widthLabel->setBuddy(width);
            row->addWidget(playOnce);
            row->addStretch();
            row->addWidget(widthLabel);
            row->addWidget(width);
            // The new row goes below every existing row and spans all columns.
            grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    // Cancelling, or accepting with no file, returns empty text and leaves videoChoices untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (playOnce && width)
        *options.videoChoices = {playOnce->isChecked(), width->value()};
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
    // No is the default button, so pressing Enter answers no.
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
    // The replacement is not owned here, so it must stay alive for as long as it is installed.
    return installedPrompts ? *installedPrompts : desktop;
}

void setPrompts(Prompts *replacement)
{
    installedPrompts = replacement;
}
