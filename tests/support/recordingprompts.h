#pragma once
// Answers the windows' dialogs, menus and messages without a person, and records what was asked.
// For window tests only (it needs QtWidgets).

#include "windowkit/prompts.h"

#include <QAction>
#include <QMenu>

#include <deque>
#include <functional>
#include <vector>

class RecordingPrompts : public Prompts
{
public:
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    RecordingPrompts() { setPrompts(this); }
    ~RecordingPrompts() override { setPrompts(nullptr); }

    // Answers, used in order; an empty queue answers "cancel" / "dismissed".
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QString> menuAnswers; // object name of the action to choose, empty to dismiss
    std::deque<bool> askAnswers;     // an empty queue answers no

    std::vector<FileDialogOptions> openRequests;
    std::vector<FileDialogOptions> saveRequests;
    std::vector<QPoint> menuPositions;
    std::vector<Message> messages;
    std::vector<QString> questions;
    std::vector<QUrl> openedUrls;
    int beeps = 0;

    QString openFile(QWidget *, const FileDialogOptions &options) override
    {
        openRequests.push_back(options);
        return next(openAnswers);
    }
    // What the video export dialog's extra controls answer, when it offers them.
    FileDialogOptions::VideoChoices videoChoicesAnswer;

    QString saveFile(QWidget *, const FileDialogOptions &options) override
    {
        saveRequests.push_back(options);
        if (options.videoChoices)
            *options.videoChoices = videoChoicesAnswer;
        return next(saveAnswers);
    }
    QAction *popupMenu(QMenu *menu, const QPoint &globalPos) override
    {
        menuPositions.push_back(globalPos);
        const QString name = next(menuAnswers);
        if (name.isEmpty())
            return nullptr;
        for (QAction *action : menu->actions()) {
            if (action->objectName() == name) {
                action->trigger();
                return action;
            }
        }
        return nullptr;
    }
    void message(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        messages.push_back({icon, title, text});
    }
    bool ask(QWidget *, const QString &, const QString &question) override
    {
        questions.push_back(question);
        if (askAnswers.empty())
            return false;
        const bool answer = askAnswers.front();
        askAnswers.pop_front();
        return answer;
    }
    void beep() override { ++beeps; }
    void openUrl(const QUrl &url) override { openedUrls.push_back(url); }

private:
    static QString next(std::deque<QString> &answers)
    {
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
