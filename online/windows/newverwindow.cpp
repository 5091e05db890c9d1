#include "online/windows/newverwindow.h"

#include "base/identity.h"
#include "windowkit/prompts.h"
#include "base/translate.h"
#include "ui_newver.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>

namespace {

constexpr int edgeGap = 5;
constexpr int animationMs = 100;

QRect centrePoint(const QRect &rect)
{
    return QRect(rect.center(), QSize(1, 1));
}

} // namespace

TNewVer::TNewVer(QWidget *mainWindow, const QString &newVersion, const QString &downloadUrl, const QString &siteUrl)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TNewVer>())
    , m_mainWindow(mainWindow)
    , m_newVersion(newVersion)
    , m_downloadUrl(downloadUrl)
    , m_siteUrl(siteUrl)
{
    ui->setupUi(this);
    // Announcing must not take the keyboard away from whatever the user is typing into.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(320, 68);

    QFont formFont = font();
    formFont.setFamily(QStringLiteral("sans-serif"));
    formFont.setPixelSize(11);
    setFont(formFont);
    QFont headingFont = formFont;
    headingFont.setPixelSize(13);
    headingFont.setBold(true);
    ui->Label1->setFont(headingFont);
    QFont linkFont = formFont;
    linkFont.setPixelSize(13);
    linkFont.setUnderline(true);
    ui->Label2->setFont(linkFont);

    TimerStart = new QTimer(this);
    TimerStart->setObjectName(QStringLiteral("TimerStart"));
    TimerStart->setInterval(1);
    TimerClose = new QTimer(this);
    TimerClose->setObjectName(QStringLiteral("TimerClose"));
    TimerClose->setInterval(1000);
    TimerLink = new QTimer(this);
    TimerLink->setObjectName(QStringLiteral("TimerLink"));
    TimerLink->setInterval(100);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);
    connect(ui->Button1, &QPushButton::clicked, this, &TNewVer::Button1Click);

    // Presses on these start a drag; the link and the close button have their own clicks, and the
    // strip behind the texts does nothing.
    for (QWidget *control : {static_cast<QWidget *>(this), static_cast<QWidget *>(ui->Panel1), static_cast<QWidget *>(ui->Image1),
                             static_cast<QWidget *>(ui->Label1), static_cast<QWidget *>(ui->Panel3),
                             static_cast<QWidget *>(ui->Panel2), static_cast<QWidget *>(ui->Label2)})
        control->installEventFilter(this);

    FormCreate();
    TimerStart->start();
    TimerClose->start();
    TimerLink->start();
}

TNewVer::~TNewVer() = default;

QPoint TNewVer::cornerPosition(const QRect &screen, const QSize &size)
{
    return {screen.x() + screen.width() - size.width() - edgeGap, screen.y() + edgeGap};
}

QString TNewVer::linkAddress(const QString &downloadUrl, const QString &siteUrl)
{
    if (downloadUrl.isEmpty())
        return siteUrl;
    // The address comes from the network: only a web address may reach the desktop's opener, never
    // a local file or another scheme that could start a program.
    const QUrl url(downloadUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return siteUrl;
    return downloadUrl;
}

void TNewVer::FormCreate()
{
    ui->Image1->setPixmap(QIcon(QStringLiteral(":/icons/zentrova.svg")).pixmap(QSize(48, 48)));
    // The whole primary monitor, not its work area.
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        move(cornerPosition(primary->geometry(), size()));
    ui->Label1->setText(Translate(QStringLiteral("UPDATE AVAILABLE")));
    ui->Label2->setText(Translate(QStringLiteral("Click to download")) + QLatin1Char(' ') + ProductName()
                        + QLatin1Char(' ') + m_newVersion);
}

void TNewVer::TimerStartTimer()
{
    TimerStart->stop();
    animate(true);
    // A failure to hand the focus back (say, a modal dialog holds it) changes nothing here.
    if (m_mainWindow && m_mainWindow->isVisible())
        m_mainWindow->activateWindow();
}

void TNewVer::TimerCloseTimer()
{
    --m_countdown;
    if (m_countdown != 0)
        return;
    TimerClose->stop();
    if (isVisible())
        animate(false);
}

void TNewVer::TimerLinkTimer()
{
    // Polled, not driven by mouse events, so the colour follows the mouse while the window is inactive.
    const QPoint point = ui->Label2->mapFromGlobal(QCursor::pos());
    const QPalette::ColorRole source = ui->Label2->rect().contains(point) ? QPalette::Highlight : QPalette::WindowText;
    const QColor colour = QApplication::palette().color(source);
    QPalette palette = ui->Label2->palette();
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    ui->Label2->setPalette(palette);
}

void TNewVer::Label2Click()
{
    prompts().openUrl(QUrl(linkAddress(m_downloadUrl, m_siteUrl)));
    close();
}

void TNewVer::Button1Click()
{
    close();
}

void TNewVer::animate(bool opening)
{
    const QRect full(pos(), size());
    if (m_animation)
        m_animation->stop();
    delete m_animation;
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(animationMs);
    m_animation->setStartValue(opening ? centrePoint(full) : full);
    m_animation->setEndValue(opening ? full : centrePoint(full));
    // The fixed size would fight the animation; it is put back once the window has its full size.
    setMinimumSize(1, 1);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setGeometry(value.toRect()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this, full, opening] {
        // Back to full size while still shown: a hidden window may take its last geometry from the
        // window system later. Nothing is painted before the close below.
        setGeometry(full);
        setFixedSize(full.size());
        if (!opening)
            close();
    });
    if (opening) {
        setGeometry(centrePoint(full));
        show();
    }
    m_animation->start();
}

bool TNewVer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint globalPos = mouse->globalPosition().toPoint();

    if (watched == ui->Label2) {
        // A click on the link: press and release of the left button, released over the link.
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            m_linkPressed = true;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            const bool inside = ui->Label2->rect().contains(mouse->position().toPoint());
            const bool clicked = m_linkPressed && inside;
            m_linkPressed = false;
            if (clicked)
                Label2Click();
        }
        return true;
    }
    if (watched == ui->Panel2)
        return true;

    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::RightButton)
            FormMouseDown(globalPos);
        break;
    case QEvent::MouseMove:
        FormMouseMove(globalPos);
        break;
    default:
        FormMouseUp();
        break;
    }
    // Handled once, where it arrived; the parents must not see it again.
    return true;
}

void TNewVer::FormMouseDown(const QPoint &globalPos)
{
    drag.press(globalPos);
}

void TNewVer::FormMouseMove(const QPoint &globalPos)
{
    drag.moveTo(this, globalPos);
}

void TNewVer::FormMouseUp()
{
    drag.release();
}
