#pragma once
// The main window: the two pictures, the four sliders, the blended preview and the menus that
// reach every other feature. It reads its controls, calls the core and shows what comes back.

#include "app/rememberedsettings.h"
#include "compositing/previewcomposer.h"
#include "online/updatecheck.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace Ui {
class TAppForm;
}
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class PictureBox;
class PictureLoadController;
struct LoadedPicture;
class TNewVer;
class VideoExportController;
class WorkFolderCleanup;
class FadePlayback;

class TAppForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TAppForm(QWidget *parent = nullptr);
    // checkConfig says where the update check goes and what it reads (tests pass their own).
    explicit TAppForm(const UpdateCheckConfig &checkConfig, QWidget *parent = nullptr);
    ~TAppForm() override;

    // Start-up and layout
    void FormCreate();
    void FormResize();
    int ScaleDimension(int x) const;
    void Timer1Timer();

    // Composition
    void AlphaBlendYap();
    void Resetle();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void TrackBar4Change();

    // Commands
    void BitBtn1Click();
    void BitBtn2Click();
    void AddFile1Click();
    void LoadImage21Click();
    // Reset the sliders and start loading; the picture follows once it has loaded completely, and
    // an error reaches the error box then.
    void LoadImage1(const QString &imageFilename);
    void LoadImage2(const QString &imageFilename);
    // Offers the drop menu for each dropped file in turn, at the mouse cursor.
    void WMDropFiles(const QStringList &paths);
    void LoadasImage11Click();
    void LoadasImage21Click();
    void Exit1Click();
    void Help2Click();
    void ExporttoImage1Click();
    void ExporttoVideo1Click();
    // Plays the fade in the preview (F5), or stops it.
    void PlayFade1Click();
    // The File menu's "Keep the Overlay's Transparency": recomposes and remembers the choice.
    void KeepOverlayAlpha1Click();
    void TimerCheckerTimer();
    void UpdateNotifications1Click();
    void SendFeedback1Click();
    void About1Click();

    // The loaded pictures (not the boxes' display copies); they do not recompose by themselves.
    void setBasePicture(const QImage &picture);
    void setOverlayPicture(const QImage &picture);
    double zoomFactor() const { return m_zoomFactor; }
    void setZoomFactor(double factor) { m_zoomFactor = factor; }
    SliderPositions sliderPositions() const;
    FadePlayback *playback() const { return m_playback; }
    // What the preview box shows: Format_BGR888, null when empty.
    QImage previewPicture() const;
    // The status bar's panel.
    void setStatusText(const QString &text);
    // The loads in progress.
    PictureLoadController *pictureLoads() const { return m_pictureLoads; }

    QTimer *Timer1 = nullptr;
    QTimer *TimerChecker = nullptr;
    QMenu *PopupMenu1 = nullptr;
    // The full path of the dropped file whose drop menu is open, or was opened last.
    QString DroppedFile;
    // The update notification, made at most once per run when the check found an update.
    TNewVer *NewVer = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // While a video export runs, asks whether to stop it first.
    void closeEvent(QCloseEvent *event) override;

Q_SIGNALS:
    // Emitted at the end of every composition (whether or not the pictures overlapped).
    void previewComposed();

private:
    // The rest of LoadImage1 and LoadImage2, for a picture that has loaded completely.
    void ShowLoadedImage1(const QString &imageFilename, LoadedPicture picture);
    void ShowLoadedImage2(const QString &imageFilename, LoadedPicture picture);
    void showLoadWarning(const QString &warning);
    // Turns off the sliders and the commands that load pictures or export while an export is running.
    void setExportCommandsEnabled(bool enabled);

    std::unique_ptr<Ui::TAppForm> ui;
    QLabel *m_statusPanel = nullptr;
    VideoExportController *m_videoExport = nullptr;
    PictureLoadController *m_pictureLoads = nullptr;
    FadePlayback *m_playback = nullptr;
    PreviewComposer m_composer;
    double m_zoomFactor = 0;

    UpdateCheckConfig m_checkConfig;
    // Folders, export names and the window's place, kept beside the update check's settings.
    RememberedSettings m_remembered;
    bool CheckerStarted = false;
    // Shared with the worker, which may outlive this window.
    std::shared_ptr<CheckState> m_check;
    // Removes, behind the window, what earlier runs left in the work folder; waited for only when
    // the window goes.
    std::unique_ptr<WorkFolderCleanup> m_leftoverCleanup;
};
