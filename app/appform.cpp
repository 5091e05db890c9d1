#include "app/appform.h"

#include "app/identity.h"
#include "app/picturebox.h"
#include "app/prompts.h"
#include "app/translate.h"
#include "app/versioninfo.h"
#include "app/workfolder.h"
#include "app/zentrovaapplication.h"
#include "compositing/nearestinteger.h"
#include "online/checker.h"
#include "online/newverwindow.h"
#include "ui_appform.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QMenu>
#include <QScreen>

#include <cmath>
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

} // namespace

TAppForm::TAppForm(QWidget *parent)
    : TAppForm(UpdateCheckConfig::defaults(), parent)
{
}

TAppForm::TAppForm(const UpdateCheckConfig &checkConfig, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TAppForm>())
    , m_checkConfig(checkConfig)
{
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

    // The design's client area (577 × 431) holds the status bar but not the menu bar.
    ui->StatusBar1->setFixedHeight(19);
    resize(577, 431 + ui->MainMenu1->sizeHint().height());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    TimerChecker = new QTimer(this);
    TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
    TimerChecker->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &TAppForm::Timer1Timer);
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);
    connect(ui->TrackBar1, &QSlider::valueChanged, this, &TAppForm::TrackBar1Change);
    connect(ui->TrackBar2, &QSlider::valueChanged, this, &TAppForm::TrackBar2Change);
    connect(ui->TrackBar3, &QSlider::valueChanged, this, &TAppForm::TrackBar3Change);
    connect(ui->TrackBar4, &QSlider::valueChanged, this, &TAppForm::TrackBar4Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAppForm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TAppForm::BitBtn2Click);
    connect(ui->AddFile1, &QAction::triggered, this, &TAppForm::AddFile1Click);
    connect(ui->LoadImage21, &QAction::triggered, this, &TAppForm::LoadImage21Click);
    connect(ui->LoadasImage11, &QAction::triggered, this, &TAppForm::LoadasImage11Click);
    connect(ui->LoadasImage21, &QAction::triggered, this, &TAppForm::LoadasImage21Click);
    connect(ui->ExporttoImage1, &QAction::triggered, this, &TAppForm::ExporttoImage1Click);
    connect(ui->ExporttoVideo1, &QAction::triggered, this, &TAppForm::ExporttoVideo1Click);
    connect(ui->Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);
    connect(ui->Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    connect(ui->UpdateNotifications1, &QAction::triggered, this, &TAppForm::UpdateNotifications1Click);
    connect(ui->SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
    connect(ui->About1, &QAction::triggered, this, &TAppForm::About1Click);

    setBasePicture(QImage(QStringLiteral(":/pictures/sample_base.jpg")));
    setOverlayPicture(QImage(QStringLiteral(":/pictures/sample_overlay.jpg")));

    try {
        FormCreate();
    } catch (const std::exception &error) {
        ZentrovaApplication::showError(QString::fromUtf8(error.what()));
    }

    setAcceptDrops(true);
    Timer1->start();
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
    const QString program = QCoreApplication::applicationFilePath();
    TEXEVersionData versionData;
    ReadVersionInfo(program, versionData);

    AppIdentity identity;
    identity.companyName = versionData.CompanyName;
    identity.productName = versionData.ProductName;
    identity.versionString = FormatVersionString(ReadFileVersionMS(program));
    identity.productTitle = identity.companyName + QStringLiteral(" - ") + identity.productName;
    setAppIdentity(identity);
    setWindowTitle(ProductTitle());

    identity.workFolder = ChooseWorkFolder(QCoreApplication::applicationDirPath(),
                                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                           identity.companyName, identity.productName);
    setAppIdentity(identity);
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

void TAppForm::setBasePicture(const QImage &picture)
{
    m_composer.setBase(picture);
    ui->Image1->setPicture(picture);
}

void TAppForm::setOverlayPicture(const QImage &picture)
{
    m_composer.setOverlay(picture);
    ui->Image2->setPicture(picture);
}

QImage TAppForm::previewPicture() const
{
    return ui->Image3->picture();
}

void TAppForm::AlphaBlendYap()
{
    ui->Image3->clear();
    const QImage preview = m_composer.compose(sliderPositions(), m_zoomFactor);
    ui->Image3->setPicture(preview);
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

// Loading pictures, drops, help and exit: wired by the picture-loading work.
void TAppForm::BitBtn1Click() {}
void TAppForm::BitBtn2Click() {}
void TAppForm::AddFile1Click() {}
void TAppForm::LoadImage21Click() {}
void TAppForm::LoadImage1(const QString &) {}
void TAppForm::LoadImage2(const QString &) {}
void TAppForm::LoadasImage11Click() {}
void TAppForm::LoadasImage21Click() {}
void TAppForm::Exit1Click() {}
void TAppForm::Help2Click() {}

// Export of the preview as a picture: wired by the picture-export work.
void TAppForm::ExporttoImage1Click() {}

// Export of the fade-in as a video: wired by the video-export work.
void TAppForm::ExporttoVideo1Click() {}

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

// The feedback window: wired by the feedback work.
void TAppForm::SendFeedback1Click() {}

// The About window: wired by the About work.
void TAppForm::About1Click() {}
