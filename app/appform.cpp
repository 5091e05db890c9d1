#include "app/appform.h"

#include "about/aboutbox.h"
#include "windowkit/busycursor.h"
#include "windowkit/errorguard.h"
#include "app/fadeplayback.h"
#include "app/helppage.h"
#include "base/identity.h"
#include "app/keyboardaccess.h"
#include "app/overlayalphasetting.h"
#include "app/picturebox.h"
#include "app/pictureloadcontroller.h"
#include "app/previewplacement.h"
#include "base/programidentity.h"
#include "windowkit/prompts.h"
#include "app/slidervaluetips.h"
#include "base/translate.h"
#include "app/videoexportcontroller.h"
#include "app/windowplacement.h"
#include "app/workfoldercleanup.h"
#include "base/workfolder.h"
#include "windowkit/zentrovaapplication.h"
#include "compositing/graphicsaver.h"
#include "compositing/nearestinteger.h"
#include "compositing/pictureloader.h" // the open dialog's filters
#include "compositing/webpwriter.h"
#include "online/checker.h"
#include "online/windows/feedbackform.h"
#include "online/windows/newverwindow.h"
#include "buildconfig.h"
#include "ui_appform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>
#include <future>
#include <stdexcept>

namespace {

constexpr int transparencyReset = 125;
constexpr int zoomReset = 100;

// Windows' MulDiv: a × b ÷ c with a 64-bit intermediate, rounded to the nearest integer.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * b;
    const qint64 half = std::abs(qint64(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const qint64 magnitude = (std::abs(product) + half) / std::abs(qint64(c));
    return int(negative ? -magnitude : magnitude);
}

void translateTexts(QWidget *root)
{
    for (QPushButton *button : root->findChildren<QPushButton *>())
        button->setText(Translate(button->text()));
    for (QLabel *label : root->findChildren<QLabel *>())
        label->setText(Translate(label->text()));
    for (QAction *action : root->findChildren<QAction *>())
        action->setText(Translate(action->text()));
    for (QMenu *menu : root->findChildren<QMenu *>())
        menu->setTitle(Translate(menu->title()));
}

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

Prompts::FileDialogOptions openPictureDialog(const QString &folder)
{
    Prompts::FileDialogOptions options;
    options.initialPath = folder;
    options.title = Translate(QStringLiteral("Open"));
    options.nameFilters = openPictureFilters();
    options.selectedFilter = options.nameFilters.constFirst();
    options.defaultSuffix = QStringLiteral("png");
    return options;
}


} // namespace

TAppForm::TAppForm(QWidget *parent)
    : TAppForm(UpdateCheckConfig::defaults(), parent)
{
}

TAppForm::TAppForm(const UpdateCheckConfig &checkConfig, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TAppForm>())
    , m_checkConfig(checkConfig)
    , m_remembered(checkConfig.settingsFolder)
{
    // The sample pictures decode, and are made ready for the composer, on threads of their own
    // while the window builds itself.
    const auto sample = [](const QString &name, PictureSlot slot) {
        return std::async(std::launch::async, [name, slot] {
            PictureLoadResult decoded;
            decoded.image = QImage(name);
            return ReadyForTheWindow(std::move(decoded), slot, false, {}, 1);
        });
    };
    auto sampleBase = sample(QStringLiteral(":/pictures/sample_base.jpg"), PictureSlot::Base);
    auto sampleOverlay = sample(QStringLiteral(":/pictures/sample_overlay.jpg"), PictureSlot::Overlay);
    ui->setupUi(this);

    QFont formFont = font();
    formFont.setFamily(QStringLiteral("sans-serif"));
    formFont.setPixelSize(11);
    setFont(formFont);
    QFont controlFont = formFont;
    controlFont.setPixelSize(16);
    for (QWidget *control : std::initializer_list<QWidget *>{ui->BitBtn1, ui->BitBtn2, ui->Label1, ui->Label2, ui->Label4,
                                                             ui->Label5, ui->Label6, ui->Label7})
        control->setFont(controlFont);
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label4, ui->Label5, ui->Label6, ui->Label7})
        label->adjustSize();
    ui->BitBtn1->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 3px; }"));
    ui->BitBtn2->setStyleSheet(ui->BitBtn1->styleSheet());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->LoadasImage11);
    PopupMenu1->addAction(ui->LoadasImage21);
    translateTexts(this);
    SetUpKeyboardAccess(this);
    new SliderValueTip(ui->TrackBar1, Translate(QStringLiteral("Transparency")), {});
    new SliderValueTip(ui->TrackBar2, Translate(QStringLiteral("Zoom")), QStringLiteral("%"));
    new SliderValueTip(ui->TrackBar3, QStringLiteral("X"), QStringLiteral("%"));
    new SliderValueTip(ui->TrackBar4, QStringLiteral("Y"), QStringLiteral("%"));
    if constexpr (!BuildConfig::UpdateCheck) {
        ui->Help1->removeAction(ui->UpdateNotifications1);
        ui->Help1->removeAction(ui->UpdateNotificationsBar);
    }

    // The design's client area (577 × 431) holds the status bar but not the menu bar.
    ui->StatusBar1->setFixedHeight(19);
    // The status bar's one panel: at least 50 pixels wide, wider for a text that needs it. It may
    // still shrink to 50 in a narrow window, so a long text never widens the window itself.
    m_statusPanel = new QLabel(ui->StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel1"));
    m_statusPanel->setMinimumWidth(50);
    ui->StatusBar1->addWidget(m_statusPanel);
    resize(577, 431 + ui->MainMenu1->sizeHint().height());
    new WindowPlacement(this, m_remembered);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    TimerChecker = new QTimer(this);
    TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
    TimerChecker->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TAppForm::Timer1Timer));
    connect(TimerChecker, &QTimer::timeout, this, Guarded(this, &TAppForm::TimerCheckerTimer));
    connect(ui->TrackBar1, &QSlider::valueChanged, this, Guarded(this, &TAppForm::TrackBar1Change));
    connect(ui->TrackBar2, &QSlider::valueChanged, this, Guarded(this, &TAppForm::TrackBar2Change));
    connect(ui->TrackBar3, &QSlider::valueChanged, this, Guarded(this, &TAppForm::TrackBar3Change));
    connect(ui->TrackBar4, &QSlider::valueChanged, this, Guarded(this, &TAppForm::TrackBar4Change));
    connect(ui->BitBtn1, &QPushButton::clicked, this, Guarded(this, &TAppForm::BitBtn1Click));
    connect(ui->BitBtn2, &QPushButton::clicked, this, Guarded(this, &TAppForm::BitBtn2Click));
    connect(ui->AddFile1, &QAction::triggered, this, Guarded(this, &TAppForm::AddFile1Click));
    connect(ui->LoadImage21, &QAction::triggered, this, Guarded(this, &TAppForm::LoadImage21Click));
    connect(ui->LoadasImage11, &QAction::triggered, this, Guarded(this, &TAppForm::LoadasImage11Click));
    connect(ui->LoadasImage21, &QAction::triggered, this, Guarded(this, &TAppForm::LoadasImage21Click));
    connect(ui->ExporttoImage1, &QAction::triggered, this, Guarded(this, &TAppForm::ExporttoImage1Click));
    connect(ui->ExporttoVideo1, &QAction::triggered, this, Guarded(this, &TAppForm::ExporttoVideo1Click));
    connect(ui->KeepOverlayAlpha1, &QAction::triggered, this, Guarded(this, &TAppForm::KeepOverlayAlpha1Click));
    connect(ui->Exit1, &QAction::triggered, this, Guarded(this, &TAppForm::Exit1Click));
    connect(ui->Help2, &QAction::triggered, this, Guarded(this, &TAppForm::Help2Click));
    connect(ui->UpdateNotifications1, &QAction::triggered, this, Guarded(this, &TAppForm::UpdateNotifications1Click));
    connect(ui->SendFeedback1, &QAction::triggered, this, Guarded(this, &TAppForm::SendFeedback1Click));
    connect(ui->About1, &QAction::triggered, this, Guarded(this, &TAppForm::About1Click));

    m_videoExport = new VideoExportController(
        {this, ui->Memo1, [this](bool enabled) { setExportCommandsEnabled(enabled); },
         [this](const QString &text) { setStatusText(text); }, [this](int value) { ui->TrackBar1->setValue(value); },
         [this] { return previewPicture(); }},
        this);
    m_pictureLoads = new PictureLoadController(
        {this, {ui->Image1, ui->Image2}, ui->StatusBar1, [this] { return m_composer.keepsOverlayAlpha(); },
         [this](PictureSlot slot, const QString &fileName, LoadedPicture picture) {
             if (slot == PictureSlot::Base)
                 ShowLoadedImage1(fileName, std::move(picture));
             else
                 ShowLoadedImage2(fileName, std::move(picture));
         }},
        LoadPictureApart, this);

    m_playback = new FadePlayback({this, ui->Image3, ui->TrackBar1, {ui->TrackBar1, ui->TrackBar2, ui->TrackBar3, ui->TrackBar4},
                                   [this](QSize displaySize, const QByteArray &colours) {
                                       return FadeFrames(m_composer, sliderPositions(), m_zoomFactor, displaySize, colours);
                                   }},
                                  this);
    // Any preview the window composes itself (a slider moved, a picture loaded) ends playback.
    connect(this, &TAppForm::previewComposed, m_playback, &FadePlayback::abandon);
    connect(ui->PlayFade1, &QAction::triggered, this, Guarded(this, &TAppForm::PlayFade1Click));
    auto *previewMenu = new QMenu(this);
    previewMenu->setObjectName(QStringLiteral("PreviewMenu"));
    previewMenu->addAction(ui->PlayFade1);
    ui->Image3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->Image3, &QWidget::customContextMenuRequested, this,
            [this, previewMenu](const QPoint &at) { prompts().popupMenu(previewMenu, ui->Image3->mapToGlobal(at)); });

    LoadedPicture base = sampleBase.get();
    m_composer.setBase(std::move(base.composed));
    ui->Image1->setPicture(base.picture);
    LoadedPicture overlay = sampleOverlay.get();
    m_composer.setOverlay(std::move(overlay.composed));
    ui->Image2->setPicture(overlay.picture);

    // Qt would show the application's name in an empty caption; a blank keeps it empty until
    // start-up has read the product title.
    setWindowTitle(QStringLiteral(" "));
    try {
        FormCreate();
    } catch (const std::exception &error) {
        ZentrovaApplication::showError(QString::fromUtf8(error.what()));
    }

    // After FormCreate: earlier versions kept the choice in the store named after the product.
    const bool keepOverlayAlpha = OverlayAlphaSetting(m_remembered, ProductTitle(), m_checkConfig.settingsFolder).load();
    ui->KeepOverlayAlpha1->setChecked(keepOverlayAlpha);
    m_composer.setKeepOverlayAlpha(keepOverlayAlpha);
    new PreviewPlacement(ui->Image3, ui->TrackBar2, ui->TrackBar3, ui->TrackBar4, [this] { return m_composer.base().size(); });

    setAcceptDrops(true);
    Timer1->start();
    if constexpr (BuildConfig::UpdateCheck)
        TimerChecker->start();
}

TAppForm::~TAppForm()
{
    // The program does not wait for a check still talking to the service; it only tells the
    // worker to leave everything outside its own state alone from now on.
    if (m_check)
        m_check->abandon();
}

void TAppForm::FormCreate()
{
    // An error here goes to the error box and leaves the rest undone: no caption, no work
    // folder, sliders as designed. The window still opens and takes drops.
    AppIdentity identity = ReadProgramIdentity(QCoreApplication::applicationFilePath());
    setAppIdentity(identity);
    setWindowTitle(ProductTitle());

    identity.workFolder = ChooseWorkFolder(QCoreApplication::applicationDirPath(),
                                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                           identity.companyName, identity.productName,
                                           QString::fromUtf8(BuildConfig::InstalledProgramFolder));
    setAppIdentity(identity);
    QStringList leftoverFolders{identity.workFolder};
    if (const QString lastVideo = m_remembered.videoExportFile(); !lastVideo.isEmpty())
        leftoverFolders.append(QFileInfo(lastVideo).absolutePath());
    m_leftoverCleanup = std::make_unique<WorkFolderCleanup>(leftoverFolders);
    Resetle();
}

void TAppForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TAppForm::FormResize()
{
    // ClientWidth ÷ 3.3 never lies halfway between two integers, so plain rounding is exact.
    const int side = int(std::lround(width() / 3.3));
    ui->Image1->resize(side, side);
    ui->Image2->setGeometry(ui->Image1->x() + ui->Image1->width() + ScaleDimension(10), ui->Image2->y(), side, side);
    ui->Image3->setGeometry(ui->Image2->x() + ui->Image2->width() + ScaleDimension(10), ui->Image3->y(), side, side);
}

int TAppForm::ScaleDimension(int x) const
{
    // Sizes here are device-independent pixels: Qt scales the whole window to the monitor, so the
    // screen's and the window's pixels per inch are the same figure and the result is x.
    const QScreen *current = screen();
    const int systemDpi = current ? int(std::lround(current->logicalDotsPerInch())) : 96;
    const int windowDpi = systemDpi;
    return mulDiv(x, systemDpi, windowDpi);
}

void TAppForm::Timer1Timer()
{
    Timer1->stop();
    m_zoomFactor = 1;
    AlphaBlendYap();
}

SliderPositions TAppForm::sliderPositions() const
{
    return {ui->TrackBar1->value(), ui->TrackBar2->value(), ui->TrackBar3->value(), ui->TrackBar4->value()};
}

void TAppForm::setBasePicture(const QImage &picture, const QByteArray &iccProfile)
{
    m_composer.setBase(picture, iccProfile);
    ui->Image1->setPicture(picture, iccProfile);
}

void TAppForm::setOverlayPicture(const QImage &picture, const QByteArray &iccProfile)
{
    m_composer.setOverlay(picture, iccProfile);
    ui->Image2->setPicture(picture, iccProfile);
}

QImage TAppForm::previewPicture() const
{
    return ui->Image3->picture();
}

void TAppForm::AlphaBlendYap()
{
    ui->Image3->clear();
    const QImage preview = m_composer.compose(sliderPositions(), m_zoomFactor);
    ui->Image3->setPicture(preview, m_composer.baseProfile());
    Q_EMIT previewComposed();
}

void TAppForm::Resetle()
{
    ui->TrackBar1->setValue(transparencyReset);
    ui->TrackBar2->setValue(zoomReset);
    ui->TrackBar3->setValue(0);
    ui->TrackBar4->setValue(0);
}

void TAppForm::TrackBar1Change() { AlphaBlendYap(); }

void TAppForm::TrackBar2Change()
{
    m_zoomFactor = PercentToFactor(ui->TrackBar2->value());
    AlphaBlendYap();
}

void TAppForm::TrackBar3Change() { AlphaBlendYap(); }

void TAppForm::TrackBar4Change() { AlphaBlendYap(); }

void TAppForm::BitBtn1Click()
{
    const QString fileName = prompts().openFile(this, openPictureDialog(m_remembered.pictureFolder()));
    if (!fileName.isEmpty())
        LoadImage1(fileName);
}

void TAppForm::BitBtn2Click()
{
    const QString fileName = prompts().openFile(this, openPictureDialog(m_remembered.pictureFolder()));
    if (!fileName.isEmpty())
        LoadImage2(fileName);
}

void TAppForm::AddFile1Click()
{
    if (ui->BitBtn1->isEnabled())
        BitBtn1Click();
    else
        prompts().beep();
}

void TAppForm::LoadImage21Click()
{
    if (ui->BitBtn2->isEnabled())
        BitBtn2Click();
    else
        prompts().beep();
}

void TAppForm::LoadImage1(const QString &imageFilename)
{
    m_playback->stop();
    Resetle();
    // Nothing is replaced until the picture has loaded completely, so a file that fails keeps the
    // old picture, caption and hint.
    m_pictureLoads->load(PictureSlot::Base, imageFilename);
}

void TAppForm::ShowLoadedImage1(const QString &imageFilename, LoadedPicture picture)
{
    // Again, for the sliders moved while the picture was on its way.
    Resetle();
    m_composer.setBase(std::move(picture.composed));
    ui->Image1->setPicture(picture.picture, picture.iccProfile, picture.displayCopy);
    showLoadWarning(picture.warning);
    m_remembered.rememberPicture(imageFilename);
    ui->Label1->setText(imageFilename);
    ui->Label1->setToolTip(imageFilename);
    ui->Label1->adjustSize();
    AlphaBlendYap();
}

void TAppForm::LoadImage2(const QString &imageFilename)
{
    m_playback->stop();
    Resetle();
    m_pictureLoads->load(PictureSlot::Overlay, imageFilename);
}

void TAppForm::ShowLoadedImage2(const QString &imageFilename, LoadedPicture picture)
{
    Resetle();
    m_composer.setOverlay(std::move(picture.composed));
    ui->Image2->setPicture(picture.picture, picture.iccProfile, picture.displayCopy);
    showLoadWarning(picture.warning);
    m_remembered.rememberPicture(imageFilename);
    ui->Label2->setText(imageFilename);
    ui->Label2->setToolTip(imageFilename);
    ui->Label2->adjustSize();
    m_zoomFactor = 1;
    AlphaBlendYap();
}

void TAppForm::showLoadWarning(const QString &warning)
{
    // A damaged file loads all the same; the status line says how much of it is real.
    if (!warning.isEmpty())
        setStatusText(warning);
}

void TAppForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TAppForm::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // One file dropped on the base or the overlay box loads as that picture; anything else asks.
    const QWidget *box = childAt(event->position().toPoint());
    const auto load = box == ui->Image1 ? &TAppForm::LoadImage1 : box == ui->Image2 ? &TAppForm::LoadImage2 : nullptr;
    if (load && paths.size() == 1) {
        // Loaded after the drop has finished, like the menus, so an error box does not hold it up.
        QMetaObject::invokeMethod(
            this, [this, load, path = paths.constFirst()] { RunGuarded([&] { (this->*load)(path); }); }, Qt::QueuedConnection);
        return;
    }
    // The menus wait until the drop is finished: a menu's own event loop inside the drop event
    // would keep the dragging program waiting for the drop's answer.
    QMetaObject::invokeMethod(this, [this, paths] { WMDropFiles(paths); }, Qt::QueuedConnection);
}

void TAppForm::WMDropFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        DroppedFile = path;
        // One file that fails to load is reported, and the files after it are still offered.
        try {
            prompts().popupMenu(PopupMenu1, QCursor::pos());
        } catch (const std::exception &error) {
            ZentrovaApplication::showError(QString::fromUtf8(error.what()));
        }
    }
}

void TAppForm::LoadasImage11Click() { LoadImage1(DroppedFile); }

void TAppForm::LoadasImage21Click() { LoadImage2(DroppedFile); }

void TAppForm::Exit1Click()
{
    if (m_videoExport->allowClose())
        QCoreApplication::quit();
}

void TAppForm::closeEvent(QCloseEvent *event)
{
    if (!m_videoExport->allowClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TAppForm::Help2Click()
{
    // Whether a browser opened is not looked at, and nothing about it is reported.
    try {
        prompts().openUrl(HelpPageUrl(QString::fromUtf8(BuildConfig::SiteUrl), ProductName()));
    } catch (...) {
    }
}

void TAppForm::ExporttoImage1Click()
{
    m_playback->stop();
    const QImage preview = previewPicture();
    if (preview.isNull())
        throw std::runtime_error(
            PreviewComposer::noPreviewMessage(m_composer.base().size(), m_composer.overlay().size(), sliderPositions(), m_zoomFactor)
                .toStdString());

    Prompts::FileDialogOptions options;
    options.title = Translate(QStringLiteral("Export to Image"));
    options.nameFilters = exportPictureFilters();
    options.selectedFilter = options.nameFilters.constFirst();
    options.defaultSuffix = QStringLiteral("png");
    options.confirmOverwrite = true;
    options.initialPath = m_remembered.imageExportFile();
    const QString fileName = prompts().saveFile(this, options);
    if (fileName.isEmpty())
        return;
    m_remembered.setImageExportFile(fileName);
    // Only the name's extension decides the format, not the filter entry chosen in the dialog.
    const QString format = exportFormatForFileName(fileName);
    PictureExportSettings settings{m_composer.baseProfile(), 0};
    if (format == QLatin1String("webp")
        && prompts().ask(this, options.title,
                         Translate(QStringLiteral("Save the WebP picture lossless? It keeps every pixel exactly, in a larger file."))))
        settings.quality = WebpLosslessQuality;
    BusyCursor busy;
    SaveGraphicAs(preview, format, fileName, SavePurpose::Keep, settings);
}

void TAppForm::setStatusText(const QString &text)
{
    m_statusPanel->setText(text);
}

void TAppForm::setExportCommandsEnabled(bool enabled)
{
    // The sliders and the preview too: a frame sweep that the user can steer, or an overlay placed
    // by hand, would change the video mid-way.
    for (QWidget *control : std::initializer_list<QWidget *>{ui->BitBtn1, ui->BitBtn2, ui->TrackBar1, ui->TrackBar2,
                                                              ui->TrackBar3, ui->TrackBar4, ui->Image3})
        control->setEnabled(enabled);
    for (QAction *action : {ui->AddFile1, ui->LoadImage21, ui->LoadasImage11, ui->LoadasImage21, ui->ExporttoImage1,
                            ui->ExporttoVideo1, ui->PlayFade1, ui->KeepOverlayAlpha1})
        action->setEnabled(enabled);
    setAcceptDrops(enabled);
    // A picture still loading arrives after the export, not half-way through its frames.
    m_pictureLoads->holdResults(!enabled);
}

void TAppForm::ExporttoVideo1Click()
{
    m_playback->stop();
    Prompts::FileDialogOptions saveDialog1;
    saveDialog1.nameFilters = QStringList{
        Translate(QStringLiteral("MP4 File (*.mp4)")),   Translate(QStringLiteral("WEBM File (*.webm)")),
        Translate(QStringLiteral("MKV File (*.mkv)")),   Translate(QStringLiteral("FLV File (*.flv)")),
        Translate(QStringLiteral("MOV File (*.mov)")),   Translate(QStringLiteral("AVI File (*.avi)")),
        Translate(QStringLiteral("MPEG File (*.mpeg)")), Translate(QStringLiteral("WMV File (*.wmv)")),
        Translate(QStringLiteral("Animated GIF (*.gif)")), Translate(QStringLiteral("Animated WebP (*.webp)")),
        Translate(QStringLiteral("Animated PNG (*.apng)")),
    };
    Prompts::FileDialogOptions::VideoChoices choices;
    saveDialog1.videoChoices = &choices;
    saveDialog1.defaultSuffix = QStringLiteral("mp4");
    saveDialog1.confirmOverwrite = true;
    saveDialog1.initialPath = m_remembered.videoExportFile();
    const QString outputFile = prompts().saveFile(this, saveDialog1);
    if (outputFile.isEmpty())
        return;
    m_remembered.setVideoExportFile(outputFile);

    FadeOutputOptions shape;
    shape.width = choices.width;
    shape.playOnce = choices.playOnce;
    m_videoExport->run({outputFile, WorkFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                        ui->TrackBar1->maximum(), ui->TrackBar1->value(), shape, m_composer.baseProfile()});
}

void TAppForm::PlayFade1Click() { m_playback->toggle(); }

void TAppForm::KeepOverlayAlpha1Click()
{
    // The entry is checkable: the click has already set the mark that is now applied and kept.
    const bool keep = ui->KeepOverlayAlpha1->isChecked();
    m_composer.setKeepOverlayAlpha(keep);
    AlphaBlendYap();
    OverlayAlphaSetting(m_remembered, ProductTitle(), m_checkConfig.settingsFolder).save(keep);
}

void TAppForm::TimerCheckerTimer()
{
    if (!CheckerStarted) {
        CheckerStarted = true;
        m_check = std::make_shared<CheckState>();
        TChecker::start(m_check, m_checkConfig, appIdentity());
        return;
    }
    if (!m_check->CheckDone.load(std::memory_order_acquire))
        return;
    TimerChecker->stop();
    if (m_check->MenuReady) {
        ui->UpdateNotifications1->setEnabled(true);
        if (m_check->ShowUpdateSetting == 0)
            ui->UpdateNotifications1->setChecked(false);
    }
    if (m_check->UpdateAvailable && !NewVer)
        NewVer = new TNewVer(this, m_check->NewVersion, m_check->DownloadUrl, m_checkConfig.siteUrl);
}

void TAppForm::UpdateNotifications1Click()
{
    // The entry is checkable, so the click has already moved the check mark: store what it shows now.
    // It is enabled only after the check is done, and then the store belongs to this thread.
    SettingsStore *store = m_check ? m_check->store.get() : nullptr;
    if (!store)
        throw std::runtime_error("The update settings are not open");
    store->WriteInteger(QStringLiteral("ShowUpdate"), ui->UpdateNotifications1->isChecked() ? 1 : 0);
}

void TAppForm::SendFeedback1Click()
{
    // The window frees itself when exec() returns.
    auto *form = new TFeedbackForm(FeedbackService{}, this);
    form->exec();
}

// Modal; the window frees itself when it closes.
void TAppForm::About1Click()
{
    auto *box = new TAboutBox(this);
    box->exec();
}
