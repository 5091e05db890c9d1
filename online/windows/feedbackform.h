#pragma once
// The feedback window: a comment, an optional like/dislike choice and an optional e-mail address,
// posted to the web service. Made anew for each use, shown modally, freed when it closes.

#include "online/feedbackrequest.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFeedbackForm;
}
class QKeyEvent;
class QLabel;
class QMouseEvent;

class TFeedbackForm : public QDialog
{
    Q_OBJECT
public:
    // The program uses the build's service; tests pass their own address and authority.
    explicit TFeedbackForm(const FeedbackService &service = {}, QWidget *parent = nullptr);
    ~TFeedbackForm() override;

    static constexpr int memoMaxLength = 10000;
    static constexpr int emailMaxLength = 100;

    void FormCreate();
    void Image1MouseDown(QMouseEvent *event);
    void Image2MouseDown(QMouseEvent *event);
    void BitBtn1Click();
    // Escape closes the window; they return whether they took the key.
    bool Memo1KeyDown(QKeyEvent *event);
    bool BitBtn1KeyDown(QKeyEvent *event);
    bool Edit1KeyPress(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A choice panel's state lives in its colours, as the sending step reads it back.
    void setChosen(QLabel *panel, bool chosen);
    bool isChosen(const QLabel *panel) const;
    bool hasColour(const QLabel *panel, const QColor &colour) const;
    void togglePanel(QLabel *panel, QLabel *otherPanel);
    void Memo1Change(int position, int charsRemoved, int charsAdded);
    void limitMemoLength();

    std::unique_ptr<Ui::TFeedbackForm> ui;
    FeedbackService m_service;
    int m_lastInsertEnd = 0;
};
