#pragma once
// The small borderless window that announces a newer version at the top-right corner of the
// primary screen for about eleven seconds; its link opens the download page.

#include "windowkit/windowdrag.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TNewVer;
}
class QTimer;
class QVariantAnimation;

class TNewVer : public QWidget
{
    Q_OBJECT
public:
    // mainWindow gets the keyboard focus back after the opening and owns this window. newVersion
    // and downloadUrl come from the finished update check; siteUrl stands in for a missing or
    // unusable download address.
    TNewVer(QWidget *mainWindow, const QString &newVersion, const QString &downloadUrl, const QString &siteUrl);
    ~TNewVer() override;

    // Top-left corner for a window of the given size: 5 pixels in from the top and right edges.
    static QPoint cornerPosition(const QRect &screen, const QSize &size);
    // The address the link opens: the download address when it is an http or https address,
    // otherwise the home page.
    static QString linkAddress(const QString &downloadUrl, const QString &siteUrl);

    void FormCreate();
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();
    void Label2Click();
    void Button1Click();

    int countdown() const { return m_countdown; }

    QTimer *TimerStart = nullptr;
    QTimer *TimerClose = nullptr;
    QTimer *TimerLink = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormMouseDown(const QPoint &globalPos);
    void FormMouseMove(const QPoint &globalPos);
    void FormMouseUp();
    // Grows the window out of its centre (opening) or shrinks it into its centre (closing).
    void animate(bool opening);

    std::unique_ptr<Ui::TNewVer> ui;
    QWidget *m_mainWindow;
    QString m_newVersion;
    QString m_downloadUrl;
    QString m_siteUrl;
    QVariantAnimation *m_animation = nullptr;
    int m_countdown = 11;
    bool m_linkPressed = false;
    WindowDrag drag;
};
