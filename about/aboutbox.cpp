/*
 * Runs the About dialog: a fixed-size black window whose background is a falling-character
 * animation produced by a MatrixRain model, with the logo, icon, product line, site link and an
 * Info button whose menu opens acknowledgements, uninstall help or the licence file. A 50 ms timer
 * asks the model for one tick of cells. StepMatrix drops the cells that fall outside the window or
 * wholly under the centre panel or the visible hidden-picture panel, queues the rest in
 * pendingCells and asks for repaints of just those rectangles. paintEvent then draws the queue and
 * empties it. The rain starts on the first show and is reseeded on each later resize, and mouse
 * events from the dialog and its filtered children all pass through eventFilter, which routes them
 * to the picture toggle, the link or the window drag.
 */
#include "about/aboutbox.h"

#include "windowkit/errorguard.h"
#include "base/identity.h"
#include "windowkit/prompts.h"
#include "base/translate.h"
#include "buildconfig.h"
#include "ui_aboutbox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {

// Logical sizes; renderPicture multiplies them by the device pixel ratio, so at ratio 2 the logo
// is rendered at 688 x 210 pixels.
const QSize logoSize(344, 105);
const QSize eggSize(320, 214);

// The rain's font: the system's fixed-pitch face, as large as fits an 8 x 12 cell.
QFont makeRainFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Tries pixel sizes 12 down to 5 and stops at the first whose line height and 'M' advance both
    // fit the cell; if none fits, the font keeps the last size tried, 5.
    for (int px = MatrixRain::charHeight; px > 4; --px) {
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        if (metrics.height() <= MatrixRain::charHeight
            && metrics.horizontalAdvance(QLatin1Char('M')) <= MatrixRain::charWidth)
            break;
    }
    return font;
}

// A picture of the resources rendered for the window's current scale.
QPixmap renderPicture(const QString &resource, QSize size, qreal ratio)
{
    const QImage source(resource);
    // A resource that fails to load gives an empty pixmap, so the label shows nothing rather than
    // failing.
    if (source.isNull())
        return {};
    // Stretched to exactly size × ratio device pixels, then tagged with the ratio so the label
    // lays it out at the logical size.
    QPixmap pixmap = QPixmap::fromImage(
        source.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void setTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

TAboutBox::Options TAboutBox::defaultOptions()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The doc folder is the build's relative path appended to the program folder and normalised;
    // the random source is left empty, so the rain uses the process-wide generator.
    return {QString::fromUtf8(BuildConfig::SiteUrl), programFolder,
            QDir::cleanPath(programFolder + QStringLiteral("/" ZENTROVA_DOC_FROM_BIN)), {}};
}

TAboutBox::TAboutBox(QWidget *owner, const Options &opts)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TAboutBox>())
    , options(opts)
    , matrix(QStringLiteral("qel"), opts.random)
    , rainFont(makeRainFont())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The rain paints every cell it touches opaquely, and a repaint starts from black anyway.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(446, 374);

    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);

    QFont labelFont = font();
    labelFont.setPixelSize(16);
    ui->Label2->setFont(labelFont);
    for (QPushButton *button : {ui->BitBtn1, ui->BitBtn2}) {
        button->setFont(labelFont);
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2b));
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
    }
    QFont linkFont = font();
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    ui->Label5->setFont(linkFont);
    setTextColour(ui->Label5, QPalette::WindowText, QColor(0, 255, 0));

    // Owned by the dialog; ShowPopupBelow matches the chosen action against these same three ui
    // actions.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({ui->Credits1, ui->Howtouninstall1, ui->LicensePrivacyPolicy1});

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    TimerEgg = new QTimer(this);
    TimerEgg->setObjectName(QStringLiteral("TimerEgg"));
    // Each tick slides Panel1 5 px to the right, so the slide runs until TimerEggTimer stops it.
    TimerEgg->setInterval(5);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, Guarded(this, &TAboutBox::BitBtn2Click));

    ui->PanelEgg->hide();
    // The dialog and these children all report mouse events to eventFilter, so a press almost
    // anywhere can drag the window.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(ui->Panel1),
                       static_cast<QWidget *>(ui->Image1), static_cast<QWidget *>(ui->Label2),
                       static_cast<QWidget *>(ui->Image2), static_cast<QWidget *>(ui->ImageEgg),
                       static_cast<QWidget *>(ui->Label5), static_cast<QWidget *>(ui->PanelEgg)})
        w->installEventFilter(this);

    // The translated pattern keeps a literal "%s", which is then replaced by the product name.
    setWindowTitle(Translate(QStringLiteral("About %s")).replace(QStringLiteral("%s"), ProductName()));
    QIcon icon = QApplication::windowIcon();
    // Falls back to the bundled icon when the application has none set.
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/icons/zentrova.svg"));
    ui->Image1->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    ui->Label2->setText(ProductName() + QLatin1Char(' ') + VersionString());
    ui->BitBtn1->setText(Translate(QStringLiteral("OK")));
    ui->BitBtn2->setText(Translate(QStringLiteral("Info")));
    ui->Credits1->setText(Translate(QStringLiteral("Acknowledgements...")));
    ui->Howtouninstall1->setText(Translate(QStringLiteral("How to uninstall...")));
    ui->LicensePrivacyPolicy1->setText(Translate(QStringLiteral("License...")));
    // The caption is only the host of siteUrl, while the tooltip shows the whole address; a
    // siteUrl without a host leaves the caption empty.
    ui->Label5->setText(QUrl(options.siteUrl).host());
    ui->Label5->setToolTip(options.siteUrl);
    HighDPIImageYukle();

    // Centred once here, since the dialog's size is fixed.
    ui->PanelEgg->move((width() - ui->PanelEgg->width()) / 2, (height() - ui->PanelEgg->height()) / 2);
    ui->BitBtn1->setFocus();

    // Centred on the screen rather than over the owner.
    if (QScreen *screen = owner ? owner->screen() : this->screen()) {
        // Frame geometry includes the window decorations, so the whole frame, not just the client
        // area, is centred in the screen's available area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Guards both the rain start and the screenChanged connection, so showing the dialog again
    // neither resets the tick nor connects twice.
    if (!matrixStarted) {
        // Started on the first show: only then does the platform know the window's frame.
        matrixStarted = true;
        StartMatrix();
        if (QWindow *window = windowHandle())
            connect(window, &QWindow::screenChanged, this, &TAboutBox::HighDPIImageYukle);
    }
}

void TAboutBox::StartMatrix()
{
    // The grid is sized from the outer frame; for an outer width of 460 px that is 460 / 8 = 57
    // columns and 114 drops.
    matrix.start(frameGeometry().size());
    // Cells queued for the old layout are dropped, and the full update repaints the window black.
    pendingCells.clear();
    update();
    tmTimer->start(50);
}

void TAboutBox::SetupMatrix()
{
    // Rebuilds the drops from the size captured at start, not the current one, and keeps the tick
    // count.
    matrix.setup();
    pendingCells.clear();
    update();
}

void TAboutBox::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Resizes before the first show, such as setFixedSize in the constructor, are ignored because
    // there is no rain yet.
    if (matrixStarted)
        SetupMatrix();
}

void TAboutBox::tmTimerTimer()
{
    StepMatrix();
}

void TAboutBox::StepMatrix()
{
    // The same buffer is reused on every tick, so its storage is kept between ticks.
    tickCells.clear();
    matrix.step(tickCells);
    // Nothing reaches a hidden or minimised window; a re-exposed one starts black.
    const QWindow *window = windowHandle();
    if (!window || !window->isExposed()) {
        // Cells stepped while the window is hidden are discarded, not replayed on re-exposure.
        pendingCells.clear();
        return;
    }
    // rect() is the client area while the grid follows the outer frame, so cells beyond the client
    // area are skipped; a cell only partly under a panel is still queued.
    const QRect surface = rect();
    const QRect panel = ui->Panel1->geometry();
    const QRect egg = ui->PanelEgg->isVisible() ? ui->PanelEgg->geometry() : QRect();
    for (const RainCell &cell : tickCells) {
        const QRect r = cellRect(cell);
        if (!surface.intersects(r) || panel.contains(r) || egg.contains(r))
            continue;
        pendingCells.push_back(cell);
        // Qt merges these small update requests into a later paint event, where paintEvent draws
        // every queued cell.
        update(r);
    }
}

QRect TAboutBox::cellRect(const RainCell &cell) const
{
    // Column 3, row 2 gives the rectangle (24, 24, 8, 12).
    return {cell.column * MatrixRain::charWidth, cell.row * MatrixRain::charHeight,
            MatrixRain::charWidth, MatrixRain::charHeight};
}

void TAboutBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Whatever Qt asks to repaint starts black; characters there come back as drops pass again.
    for (const QRect &r : event->region())
        painter.fillRect(r, Qt::black);
    // A repaint that Qt requests with nothing queued, such as on exposure, leaves only black.
    if (pendingCells.empty())
        return;
    painter.setFont(rainFont);
    for (const RainCell &cell : pendingCells) {
        const QRect r = cellRect(cell);
        // Each cell is blanked before its character, so a new character fully replaces the old
        // one; erase cells, which carry a null character, stop there.
        painter.fillRect(r, Qt::black);
        if (cell.ch.isNull())
            continue;
        painter.setPen(QColor(cell.colour));
        // TextDontClip lets a glyph slightly larger than the 8 x 12 cell still show in full.
        painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString(cell.ch));
    }
    // Cleared after drawing so each queued cell is painted once.
    pendingCells.clear();
}

void TAboutBox::BitBtn1Click()
{
    close();
}

void TAboutBox::BitBtn2Click()
{
    ShowPopupBelow(ui->BitBtn2, PopupMenu1);
}

void TAboutBox::ShowPopupBelow(QAbstractButton *button, QMenu *menu)
{
    // The click that closed the menu by landing on its button must not open it again.
    if (guard.swallowsClick(button, menu))
        return;
    // The menu opens at the button's bottom-left corner in global coordinates; a result matching
    // none of the three actions runs nothing.
    QAction *chosen = prompts().popupMenu(menu, button->mapToGlobal(QPoint(0, button->height())));
    // Recorded whatever was chosen, so the next click on the button within the guard's delay is
    // swallowed.
    guard.menuClosed(button, menu);
    if (chosen == ui->Credits1)
        Credits1Click();
    else if (chosen == ui->Howtouninstall1)
        Howtouninstall1Click();
    else if (chosen == ui->LicensePrivacyPolicy1)
        LicensePrivacyPolicy1Click();
}

void TAboutBox::Credits1Click()
{
    // Only the host of siteUrl is kept, and a fixed page path is appended to it.
    prompts().openUrl(QUrl(QStringLiteral("https://") + QUrl(options.siteUrl).host()
                           + QStringLiteral("/blog/credits-and-acknowledgements/")));
}

void TAboutBox::Howtouninstall1Click()
{
    prompts().openUrl(QUrl(QStringLiteral("http://") + QUrl(options.siteUrl).host()
                           + QStringLiteral("/blog/how-to-uninstall-kestrani-software/")));
}

void TAboutBox::Label5Click()
{
    prompts().openUrl(QUrl(options.siteUrl));
}

QString TAboutBox::licenseFile() const
{
    // The program folder wins over the doc folder. An empty folder is skipped because QDir with an
    // empty path means the current directory.
    for (const QString &folder : {options.programFolder, options.docFolder}) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(QStringLiteral("license.txt"));
        if (QFileInfo(path).isFile())  // a link counts by its target
            return path;
    }
    return {};
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString path = licenseFile();
    // With no licence in either folder, a critical message is shown and nothing is opened.
    if (path.isEmpty()) {
        prompts().message(this, QMessageBox::Critical, Translate(QStringLiteral("License")),
                          Translate(QStringLiteral("File not found!")));
        return;
    }
    // Opened as a local file URL, so the system's handler for text files shows it.
    prompts().openUrl(QUrl::fromLocalFile(path));
}

void TAboutBox::Image1DblClick()
{
    // Ignored while the slide runs, so a second double-click cannot restart it.
    if (TimerEgg->isActive())
        return;
    // The picture panel appears first and is uncovered as Panel1 slides off to the right.
    ui->PanelEgg->show();
    TimerEgg->start();
}

void TAboutBox::TimerEggTimer()
{
    ui->Panel1->move(ui->Panel1->x() + 5, ui->Panel1->y());
    // Stops at the first tick where Panel1's left edge is past the dialog's width; with width 446,
    // x = 447 stops it and x = 446 does not.
    if (width() < ui->Panel1->x())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick()
{
    // Ignored during the slide; afterwards it hides the picture and recentres Panel1 horizontally
    // at its current height.
    if (TimerEgg->isActive())
        return;
    ui->PanelEgg->hide();
    ui->Panel1->move((width() - ui->Panel1->width()) / 2, ui->Panel1->y());
}

void TAboutBox::HighDPIImageYukle()
{
    // Runs at construction and whenever the window moves to another screen, since the ratio may
    // differ there.
    const qreal ratio = devicePixelRatioF();
    ui->Image2->clear();
    ui->Image2->setPixmap(renderPicture(QStringLiteral(":/pictures/logo.png"), logoSize, ratio));
    ui->ImageEgg->clear();
    ui->ImageEgg->setPixmap(renderPicture(QStringLiteral(":/pictures/cat.jpg"), eggSize, ratio));
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only the four mouse event types are handled here; everything else goes to the base filter.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);

    // A double-click also falls through to the drag handling below, where it counts as a press.
    if (type == QEvent::MouseButtonDblClick) {
        if (watched == ui->Image1)
            Image1DblClick();
        else if (watched == ui->ImageEgg)
            ImageEggDblClick();
    }
    // The link and the picture's margins take their own clicks, so they never start a drag.
    if (watched == ui->Label5) {
        // The link opens only on a left release inside the label, so pressing and dragging off it
        // does nothing.
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton
            && ui->Label5->rect().contains(mouse->position().toPoint()))
            Label5Click();
        return true;
    }
    // The hidden-picture panel consumes its mouse events without starting a drag.
    if (watched == ui->PanelEgg)
        return true;

    switch (type) {
    case QEvent::MouseButtonPress:
    // Treated as a press so the second click of a double-click can start a drag too.
    case QEvent::MouseButtonDblClick:
        FormMouseDown(mouse);
        break;
    case QEvent::MouseMove:
        FormMouseMove(mouse);
        break;
    default:
        // Only MouseButtonRelease reaches the default branch.
        FormMouseUp();
        break;
    }
    // Handled here, so the press does not travel on to the parents and start a second drag.
    return true;
}

void TAboutBox::FormMouseDown(QMouseEvent *event)
{
    // The right button never starts a drag.
    if (event->button() == Qt::RightButton)
        return;
    // Global positions are used, so the drag is unaffected by which child got the event.
    drag.press(event->globalPosition().toPoint());
}

void TAboutBox::FormMouseMove(QMouseEvent *event)
{
    drag.moveTo(this, event->globalPosition().toPoint());
}

void TAboutBox::FormMouseUp()
{
    drag.release();
}
