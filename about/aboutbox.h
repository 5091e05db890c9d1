#pragma once
// The About window: logo, icon, product name and version, the home-page link, the Info menu with
// acknowledgements, uninstall help and the licence, over a rain of falling characters.

#include "about/matrixrain.h"
#include "about/popupguard.h"
#include "windowkit/windowdrag.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QAbstractButton;
class QMenu;
class QTimer;

namespace Ui {
class TAboutBox;
}

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    struct Options {
        QString siteUrl;         // the home page; its host is the link's caption
        QString programFolder;   // where "license.txt" is looked for first
        QString docFolder;       // where an installed copy of it is looked for next
        MatrixRain::Random random;  // empty: the process-wide generator
    };
    // The build's home page and the folders of the running program.
    static Options defaultOptions();

    explicit TAboutBox(QWidget *owner, const Options &options = defaultOptions());
    ~TAboutBox() override;

    void BitBtn1Click();
    void BitBtn2Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void Label5Click();
    void Image1DblClick();
    void ImageEggDblClick();
    void TimerEggTimer();
    void tmTimerTimer();
    // Renders the logo and the hidden picture anew at the window's current scale.
    void HighDPIImageYukle();

    // Tests reach the animation and the Info menu's memory through these.
    const MatrixRain &rain() const { return matrix; }
    PopupGuard &popupGuard() { return guard; }
    QMenu *popupMenu() const { return PopupMenu1; }

    WindowDrag drag;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void StartMatrix();
    void SetupMatrix();
    void StepMatrix();
    void ShowPopupBelow(QAbstractButton *button, QMenu *menu);
    void FormMouseDown(QMouseEvent *event);
    void FormMouseMove(QMouseEvent *event);
    void FormMouseUp();
    QRect cellRect(const RainCell &cell) const;
    QString licenseFile() const;

    std::unique_ptr<Ui::TAboutBox> ui;
    QMenu *PopupMenu1 = nullptr;
    QTimer *tmTimer = nullptr;
    QTimer *TimerEgg = nullptr;
    Options options;
    MatrixRain matrix;
    PopupGuard guard;
    bool matrixStarted = false;
    QFont rainFont;
    // Cells stepped but not yet painted, in painting order; the tick's buffer is reused.
    std::vector<RainCell> pendingCells;
    std::vector<RainCell> tickCells;
};
