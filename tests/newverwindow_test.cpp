// The update notification window: placement, texts, countdown, link, close button, hover colour
// and dragging.

#include "base/identity.h"
#include "base/translate.h"
#include "online/windows/newverwindow.h"
#include "support/guitestmain.h"
#include "support/productidentity.h"
#include "support/recordingprompts.h"

#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// The fallback link: the data rows expect this address whenever the download address is not an
// http or https address.
const QString siteUrl = QStringLiteral("https://home.example/");

// Sends one mouse event straight to a control, at a point on the screen.
void sendMouse(QWidget *control, QEvent::Type type, Qt::MouseButton button, const QPoint &global)
{
    // On a release no button is held; a press or a move reports the button as held. A move passes
    // Qt::NoButton as its triggering button, as Qt does for real moves.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The local position comes from mapFromGlobal, so the control sees the same point that a real
    // event at global would give it.
    QMouseEvent event(type, QPointF(control->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers the event at once, so the caller can check the window's position on the
    // very next line.
    QApplication::sendEvent(control, &event);
}

} // namespace

class NewVerWindowTest : public QObject
{
    Q_OBJECT

private:
    // A main window and a notification opened over it, its opening animation finished.
    struct Opened {
        // Each test gets a fresh main window and notification; the default address is one that the
        // link opens unchanged.
        explicit Opened(const QString &downloadUrl = QStringLiteral("https://dl.example/zentrova-2.3.zip"))
        {
            // The main window is shown and activated so that a test can later check that the
            // notification did not take the focus.
            main.resize(400, 300);
            main.show();
            main.activateWindow();
            // The notification is a child of main, so main's findChild finds it and main's
            // destruction takes it too.
            window = new TNewVer(&main, QStringLiteral("2.3"), downloadUrl, siteUrl);
        }
        bool waitOpen()
        {
            // Fully open means visible and at the full 320 × 68; the opening grows from 1 × 1, so
            // visibility alone is not enough.
            return QTest::qWaitFor([this] { return window->isVisible() && window->size() == QSize(320, 68); });
        }
        QMainWindow main;
        TNewVer *window = nullptr;
        // Looks the control up by object name; it returns null when no such control exists.
        template <typename T> T *control(const char *name) { return window->findChild<T *>(name); }
    };

private Q_SLOTS:
    // The identity supplies the product name that appears in the link text.
    void initTestCase() { setAppIdentity(productIdentity()); }

    void cornerOfThePrimaryScreen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("corner");
        // x = 1920 − 320 − 5 = 1595 and y = top + 5 = 5.
        QTest::newRow("1920 wide") << QRect(0, 0, 1920, 1080) << QPoint(1595, 5);
        // With the screen starting at x 1280: 1280 + 1920 − 320 − 5 = 2875.
        QTest::newRow("primary right of another") << QRect(1280, 0, 1920, 1200) << QPoint(2875, 5);
        // A screen above the origin: y = −1080 + 5 = −1075.
        QTest::newRow("primary above another") << QRect(0, -1080, 1920, 1080) << QPoint(1595, -1075);
    }

    void cornerOfThePrimaryScreen()
    {
        QFETCH(QRect, screen);
        QFETCH(QPoint, corner);
        const QPoint topLeft = TNewVer::cornerPosition(screen, QSize(320, 68));
        QCOMPARE(topLeft, corner);
        // right() is left + width − 1, so 1919 − (1595 + 319) = 5.
        QCOMPARE(screen.right() - (topLeft.x() + 320 - 1), 5); // right edge 5 pixels in
    }

    void createdHiddenAtTheCornerWithItsTexts()
    {
        Opened opened;
        TNewVer &window = *opened.window;
        QVERIFY(!window.isVisible()); // the opening waits for the start timer
        QCOMPARE(window.size(), QSize(320, 68));
        QCOMPARE(window.pos(), TNewVer::cornerPosition(QGuiApplication::primaryScreen()->geometry(), QSize(320, 68)));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(opened.control<QLabel>("Label1")->text(), QStringLiteral("UPDATE AVAILABLE"));
        QCOMPARE(opened.control<QLabel>("Label2")->text(), QStringLiteral("Click to download Zentrova 2.3"));
        QVERIFY(!opened.control<QLabel>("Image1")->pixmap().isNull());
        QVERIFY(!opened.control<QPushButton>("Button1")->icon().isNull());
    }

    void onlyTheFixedTextsAreTranslated()
    {
        // The table entries have the form {source}translation. The entries for the product name
        // and the version are there to show that those parts are never looked up.
        setTranslationTable(QStringLiteral("de"), {QStringLiteral("{UPDATE AVAILABLE}NEUE VERSION"),
                                                   QStringLiteral("{Click to download}Herunterladen:"),
                                                   QStringLiteral("{Zentrova}Falsch"), QStringLiteral("{2.3}Falsch")});
        Opened opened;
        // The table is cleared right after construction, since the texts are already set by then
        // and the table must not reach other tests.
        setTranslationTable({}, {});
        QCOMPARE(opened.control<QLabel>("Label1")->text(), QStringLiteral("NEUE VERSION"));
        // The translated prefix is joined to the untranslated name and version with a space.
        QCOMPARE(opened.control<QLabel>("Label2")->text(), QStringLiteral("Herunterladen: Zentrova 2.3"));
    }

    void opensGrownFromItsCentreAndLeavesTheFocusAlone()
    {
        Opened opened;
        QVERIFY(QTest::qWaitForWindowActive(&opened.main));
        const QRect full = opened.window->geometry();
        // The start timer's slot is called directly instead of waiting for the timer to fire.
        opened.window->TimerStartTimer(); // what the first tick does
        QVERIFY(opened.window->isVisible());
        // The first step shows a 1 × 1 window at the centre of the full rectangle.
        QCOMPARE(opened.window->geometry(), QRect(full.center(), QSize(1, 1)));
        QVERIFY(opened.waitOpen());
        // After opening, the start timer is stopped, so the opening does not run again.
        QVERIFY(!opened.window->TimerStart->isActive());
        QCOMPARE(opened.window->pos(), TNewVer::cornerPosition(QGuiApplication::primaryScreen()->geometry(), QSize(320, 68)));
        // The main window stays active: the notification opens without taking the focus.
        QCOMPARE(QApplication::activeWindow(), &opened.main);
    }

    void goneAfterTheCountdown()
    {
        Opened opened;
        QVERIFY(opened.waitOpen());
        opened.window->TimerClose->stop(); // the test plays the ticks itself
        // Ten ticks leave the window shown; the eleventh brings the countdown to 0 and starts the
        // hiding.
        for (int tick = 1; tick <= 10; ++tick)
            opened.window->TimerCloseTimer();
        QVERIFY(opened.window->isVisible());
        opened.window->TimerCloseTimer();
        QCOMPARE(opened.window->countdown(), 0);
        // QTRY is needed because the hiding is animated.
        QTRY_VERIFY(!opened.window->isVisible());
        // Closing only hides: the window is still there, at its place and size.
        QCOMPARE(opened.window->size(), QSize(320, 68));
        QVERIFY(opened.main.findChild<TNewVer *>() == opened.window);
    }

    void closeButtonHidesWithoutOpeningTheLink()
    {
        // answers.openedUrls collects the addresses the window asks to open.
        RecordingPrompts answers;
        Opened opened;
        QVERIFY(opened.waitOpen());
        QTest::mouseClick(opened.control<QPushButton>("Button1"), Qt::LeftButton);
        QVERIFY(!opened.window->isVisible());
        QVERIFY(answers.openedUrls.empty());
        // The countdown keeps running and its end changes nothing.
        while (opened.window->countdown() > 0)
            opened.window->TimerCloseTimer();
        // Longer than the hiding animation; showing again ends the wait at once.
        QVERIFY(!QTest::qWaitFor([&opened] { return opened.window->isVisible(); }, 150));
    }

    void linkOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://dl.example/z.zip" << "https://dl.example/z.zip";
        // The scheme is matched without regard to case, and the address is opened exactly as
        // given.
        QTest::newRow("http, capitals") << "HTTP://dl.example/z.zip" << "HTTP://dl.example/z.zip";
        QTest::newRow("empty") << "" << siteUrl;
        QTest::newRow("local file") << "file:///usr/bin/xterm" << siteUrl;
        QTest::newRow("plain path") << "/usr/bin/xterm" << siteUrl;
        QTest::newRow("other scheme") << "javascript:alert(1)" << siteUrl;
        // The space in the host makes the address invalid, so the window falls back to the site
        // address.
        QTest::newRow("not an address") << "http://exa mple/" << siteUrl;
    }

    void linkOpensOnlyWebAddresses()
    {
        QFETCH(QString, downloadUrl);
        QFETCH(QString, opened);
        RecordingPrompts answers;
        Opened window(downloadUrl);
        QVERIFY(window.waitOpen());
        QLabel *link = window.control<QLabel>("Label2");
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QCOMPARE(answers.openedUrls.size(), size_t(1));
        QCOMPARE(answers.openedUrls.front(), QUrl(opened));
        // A click on the link also hides the window.
        QVERIFY(!window.window->isVisible());
    }

    void hoverColourFollowsTheMouse()
    {
        Opened opened;
        QVERIFY(opened.waitOpen());
        opened.window->TimerLink->stop(); // the test polls itself
        QLabel *link = opened.control<QLabel>("Label2");
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        // If the two colours were equal, the test could not tell hover from no hover.
        QVERIFY(highlight != text);

        // The real cursor is moved, and the tick is called by hand so that it reads the new
        // position.
        QCursor::setPos(link->mapToGlobal(link->rect().center()));
        opened.window->TimerLinkTimer();
        QCOMPARE(link->palette().color(QPalette::WindowText), highlight);
        // This point is 5 pixels above and to the left of the label, outside it.
        QCursor::setPos(link->mapToGlobal(link->rect().topLeft()) - QPoint(5, 5));
        opened.window->TimerLinkTimer();
        QCOMPARE(link->palette().color(QPalette::WindowText), text);
    }

    // Left or middle drags on the icon, the heading and the panels move the window. A right drag
    // does not, and neither do the link and the close button, which handle their own clicks.
    void dragMovesTheWindow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("icon, left") << "Image1" << Qt::LeftButton << true;
        QTest::newRow("heading, middle") << "Label1" << Qt::MiddleButton << true;
        QTest::newRow("panel, left") << "Panel1" << Qt::LeftButton << true;
        QTest::newRow("strip under the close button, left") << "Panel3" << Qt::LeftButton << true;
        QTest::newRow("icon, right") << "Image1" << Qt::RightButton << false;
        QTest::newRow("link, left") << "Label2" << Qt::LeftButton << false;
        QTest::newRow("close button, left") << "Button1" << Qt::LeftButton << false;
    }

    void dragMovesTheWindow()
    {
        QFETCH(QString, control);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, moves);
        RecordingPrompts answers;
        Opened opened;
        QVERIFY(opened.waitOpen());
        QWidget *target = opened.window->findChild<QWidget *>(control);
        QVERIFY(target);
        const QPoint start = opened.window->pos();
        // The grip lies 3 pixels above the control's bottom and at most 10 pixels in; taking half
        // the width keeps the grip inside a narrow control.
        const QPoint grip = target->mapToGlobal(QPoint(std::min(10, target->width() / 2), target->height() - 3));

        sendMouse(target, QEvent::MouseButtonPress, button, grip);
        sendMouse(target, QEvent::MouseMove, button, grip + QPoint(-30, 40));
        sendMouse(target, QEvent::MouseMove, button, grip + QPoint(-50, 60)); // from where the first step left it
        sendMouse(target, QEvent::MouseButtonRelease, button, grip + QPoint(-50, 60));
        // The window moves by the total offset from the press, (−50, 60), not by the sum of the
        // steps, (−80, 100).
        QCOMPARE(opened.window->pos(), moves ? start + QPoint(-50, 60) : start);
        // After the release, moving the mouse moves nothing.
        sendMouse(target, QEvent::MouseMove, Qt::NoButton, grip);
        QCOMPARE(opened.window->pos(), moves ? start + QPoint(-50, 60) : start);
    }
};

// The macro supplies main for this QObject test class.
ZENTROVA_GUI_TEST_MAIN(NewVerWindowTest)
#include "newverwindow_test.moc"
