#pragma once
// The one seam for everything that waits on a person: file dialogs, message boxes, pop-up menus,
// the beep and opening addresses in the desktop. Windows ask through it; tests replace it.

#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

class QMenu;
class QWidget;

class Prompts
{
public:
    virtual ~Prompts() = default;

    struct FileDialogOptions {
        QString title;
        QStringList nameFilters;
        QString selectedFilter;
        QString defaultSuffix;
        bool confirmOverwrite = true;
        // Where the dialog starts: a folder, or a file name to offer (its folder is opened).
        QString initialPath;
        // When set, the dialog also offers "Play once" and a frame width (0: the picture's own)
        // for the video export, starting from these values; they are updated when a file is chosen.
        struct VideoChoices {
            bool playOnce = false;
            int width = 0;
        };
        VideoChoices *videoChoices = nullptr;
    };

    // Empty text when the person cancels.
    virtual QString openFile(QWidget *parent, const FileDialogOptions &options) = 0;
    virtual QString saveFile(QWidget *parent, const FileDialogOptions &options) = 0;
    // The chosen entry, or nullptr when the menu was dismissed.
    virtual QAction *popupMenu(QMenu *menu, const QPoint &globalPos) = 0;
    virtual void message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) = 0;
    // A yes-or-no question; true for yes. Prompts with nobody to ask answer no.
    virtual bool ask(QWidget *parent, const QString &title, const QString &question);
    virtual void beep() = 0;
    // Failures are not reported: the callers do not look at them.
    virtual void openUrl(const QUrl &url) = 0;
};

// The real dialogs, menus and desktop.
class DesktopPrompts : public Prompts
{
public:
    QString openFile(QWidget *parent, const FileDialogOptions &options) override;
    QString saveFile(QWidget *parent, const FileDialogOptions &options) override;
    QAction *popupMenu(QMenu *menu, const QPoint &globalPos) override;
    void message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) override;
    bool ask(QWidget *parent, const QString &title, const QString &question) override;
    void beep() override;
    void openUrl(const QUrl &url) override;
};

// The prompts every window uses; tests install their own with setPrompts (nullptr restores the desktop).
Prompts &prompts();
void setPrompts(Prompts *replacement);
