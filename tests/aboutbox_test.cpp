/*
 * Tests the about window through its child widgets, found by object name, with a fake Prompts
 * installed so that menus, messages and opened links are recorded rather than shown. Each test
 * builds a box from fixed options, drives it with real or hand-built mouse and key events, and
 * checks what the fake recorded, where widgets ended up, or what was painted. init resets the fake
 * and sets the product identity before every test, and cleanup uninstalls the fake afterwards.
 * Timing-dependent cases replace the box's clock or drive its timer by hand, so they do not depend
 * on how fast the machine runs.
 */
#include "about/aboutbox.h"
#include "app/appform.h"
#include "base/identity.h"
#include "windowkit/prompts.h"
#include "support/offlinecheckconfig.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// popupMenu records the call and returns choice, so a test picks a menu entry by setting choice
// before the click that opens the menu.
class FakePrompts : public Prompts
{
public:
    QString openFile(QWidget *, const FileDialogOptions &) override { return {}; }
    QString saveFile(QWidget *, const FileDialogOptions &) override { return {}; }
    QAction *popupMenu(QMenu *menu, const QPoint &globalPos) override
    {
        popups.append({menu, globalPos});
        return choice;
    }
    void message(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        messages.append({icon, title, text});
    }
    void beep() override {}
    void openUrl(const QUrl &url) override { urls.append(url); }

    struct Popup { QMenu *menu; QPoint pos; };
    struct Message { QMessageBox::Icon icon; QString title; QString text; };
    QList<Popup> popups;
    QList<Message> messages;
    QList<QUrl> urls;
    QAction *choice = nullptr;
};

// Rain colours are green above red above blue; the panel and the logo are greys and whites.
bool isRain(QRgb c)
{
    // For example, (0, 200, 0) counts as rain, while a grey such as (128, 128, 128) does not,
    // because its green is not above its red.
    return qGreen(c) > 0 && qGreen(c) > qRed(c) && qRed(c) >= qBlue(c);
}

} // namespace

class AboutBoxTest : public QObject
{
    Q_OBJECT

private:
    FakePrompts fake;
    QTemporaryDir folder;

    TAboutBox::Options options(const QString &programFolder = {}, const QString &docFolder = {}) const
    {
        // The rain's random source is seeded with 1, so every box made here gets the same seed.
        return {QStringLiteral("https://site.test/"), programFolder, docFolder, MatrixRain::seededRandom(1)};
    }

private Q_SLOTS:
    void init()
    {
        // A fresh FakePrompts clears the lists recorded by the previous test; the identity
        // supplies the name and version that the title and label checks expect.
        fake = FakePrompts();
        setPrompts(&fake);
        AppIdentity identity;
        identity.productName = QStringLiteral("Zentrova");
        identity.versionString = QStringLiteral("2.2");
        setAppIdentity(identity);
    }
    void cleanup() { setPrompts(nullptr); }

    void showsNameVersionAndLink()
    {
        TAboutBox box(nullptr, options());
        QCOMPARE(box.windowTitle(), QStringLiteral("About Zentrova"));
        QCOMPARE(box.findChild<QLabel *>("Label2")->text(), QStringLiteral("Zentrova 2.2"));
        auto *link = box.findChild<QLabel *>("Label5");
        QCOMPARE(link->text(), QStringLiteral("site.test"));
        QCOMPARE(link->toolTip(), QStringLiteral("https://site.test/"));
        QVERIFY(!box.findChild<QLabel *>("Image2")->pixmap().isNull());
        QVERIFY(!box.findChild<QLabel *>("ImageEgg")->pixmap().isNull());
        QVERIFY(!box.findChild<QLabel *>("Image1")->pixmap().isNull());
        QVERIFY(box.findChild<QWidget *>("PanelEgg")->isHidden());
        // The hidden egg panel already sits at a fixed place before it is ever shown.
        QCOMPARE(box.findChild<QWidget *>("PanelEgg")->pos(), QPoint(61, 77));
    }

    void infoMenuOpensPages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("acknowledgements") << "Credits1"
                                          << QUrl("https://site.test/blog/credits-and-acknowledgements/");
        QTest::newRow("uninstall") << "Howtouninstall1"
                                   << QUrl("http://site.test/blog/how-to-uninstall-kestrani-software/");
    }
    void infoMenuOpensPages()
    {
        QFETCH(QString, action);
        QFETCH(QUrl, url);
        TAboutBox box(nullptr, options());
        box.show();
        // The fake returns this action from popupMenu; the box is then expected to open that
        // action's page, which the fake records.
        fake.choice = box.findChild<QAction *>(action);
        auto *info = box.findChild<QPushButton *>("BitBtn2");
        QTest::mouseClick(info, Qt::LeftButton);
        QCOMPARE(fake.popups.size(), 1);
        QCOMPARE(fake.popups[0].menu, box.popupMenu());
        // The menu is expected at the button's bottom-left corner, in global coordinates.
        QCOMPARE(fake.popups[0].pos, info->mapToGlobal(QPoint(0, info->height())));
        QCOMPARE(fake.urls, QList<QUrl>{url});
    }

    void linkOpensHomePageAndDoesNotDrag()
    {
        TAboutBox box(nullptr, options());
        box.show();
        QTest::mouseClick(box.findChild<QLabel *>("Label5"), Qt::LeftButton);
        QCOMPARE(fake.urls, QList<QUrl>{QUrl("https://site.test/")});
        // A click on the link must not also begin moving the window.
        QVERIFY(!box.drag.active());
    }

    void licenceOpensOrIsReportedMissing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("missing") << "";
        QTest::newRow("beside the program") << "program";
        QTest::newRow("installed documentation") << "doc";
    }
    void licenceOpensOrIsReportedMissing()
    {
        QFETCH(QString, where);
        QTemporaryDir root;
        // Both folders always exist; the licence file is written into one of them or into neither,
        // and expected holds its path.
        QDir(root.path()).mkpath("program");
        QDir(root.path()).mkpath("doc");
        QString expected;
        if (!where.isEmpty()) {
            expected = root.filePath(where + "/license.txt");
            QFile file(expected);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TAboutBox box(nullptr, options(root.filePath("program"), root.filePath("doc")));
        box.show();
        fake.choice = box.findChild<QAction *>("LicensePrivacyPolicy1");
        QTest::mouseClick(box.findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
        if (where.isEmpty()) {
            QVERIFY(fake.urls.isEmpty());
            QCOMPARE(fake.messages.size(), 1);
            QCOMPARE(fake.messages[0].icon, QMessageBox::Critical);
            QCOMPARE(fake.messages[0].title, QStringLiteral("License"));
            QCOMPARE(fake.messages[0].text, QStringLiteral("File not found!"));
        } else {
            QVERIFY(fake.messages.isEmpty());
            QCOMPARE(fake.urls, QList<QUrl>{QUrl::fromLocalFile(expected)});
        }
    }

    void infoClickRightAfterTheMenuClosedIsSwallowedOnce_data()
    {
        QTest::addColumn<quint32>("closedAt");
        QTest::addColumn<quint32>("delay");
        QTest::addColumn<bool>("opensAgain");
        // With closedAt 1000, a click at 1099 is 99 ms later and gets swallowed, while one at 1100
        // opens the menu. In the wrapping rows, 0xFFFFFFF0 plus 40 wraps around to 0x18, and the
        // unsigned difference is still 40, so that click is swallowed too.
        QTest::newRow("within 100 ms") << 1000u << 99u << false;
        QTest::newRow("100 ms later") << 1000u << 100u << true;
        QTest::newRow("across the clock's wrap") << 0xFFFFFFF0u << 40u << false;
        QTest::newRow("long after, wrapped") << 0xFFFFFFF0u << 400u << true;
    }
    void infoClickRightAfterTheMenuClosedIsSwallowedOnce()
    {
        QFETCH(quint32, closedAt);
        QFETCH(quint32, delay);
        QFETCH(bool, opensAgain);
        TAboutBox box(nullptr, options());
        box.show();
        quint32 now = closedAt;
        // The guard reads the time from now, so the test moves the clock by changing that
        // variable.
        box.popupGuard().setClock([&now] { return now; });
        auto *info = box.findChild<QPushButton *>("BitBtn2");

        QTest::mouseClick(info, Qt::LeftButton);
        QCOMPARE(fake.popups.size(), 1);
        now += delay;
        QTest::mouseClick(info, Qt::LeftButton);
        QCOMPARE(fake.popups.size(), opensAgain ? 2 : 1);
        // Either the second click opened the menu and this one, right after, is swallowed; or the
        // second was swallowed, which forgets the menu, and this one opens it.
        QTest::mouseClick(info, Qt::LeftButton);
        QCOMPARE(fake.popups.size(), 2);
    }

    void easterEggSlidesOutAndBack()
    {
        TAboutBox box(nullptr, options());
        box.show();
        auto *panel = box.findChild<QWidget *>("Panel1");
        auto *egg = box.findChild<QWidget *>("PanelEgg");
        auto *icon = box.findChild<QWidget *>("Image1");
        auto *picture = box.findChild<QWidget *>("ImageEgg");
        auto *timer = box.findChild<QTimer *>("TimerEgg");
        const QPoint start = panel->pos();

        QTest::mouseDClick(icon, Qt::LeftButton);
        QVERIFY(egg->isVisible());
        QVERIFY(timer->isActive());

        // While it slides, double-clicks on either the icon or the picture change nothing.
        timer->stop();
        // With the timer stopped, two hand-driven ticks move the panel 10 px to the right, which
        // is 5 px per tick.
        box.TimerEggTimer();
        box.TimerEggTimer();
        QCOMPARE(panel->pos(), start + QPoint(10, 0));
        timer->start();
        QTest::mouseDClick(icon, Qt::LeftButton);
        QTest::mouseDClick(picture, Qt::LeftButton);
        QVERIFY(timer->isActive());
        QVERIFY(egg->isVisible());

        QTRY_VERIFY(!timer->isActive());
        QVERIFY(panel->x() > box.width());
        // The slide stops at the first 5 px step past the window's edge: for a width of 400 and a
        // start of 20, the panel moves (380 / 5 + 1) * 5 = 385 px and ends at x = 405.
        QCOMPARE(panel->x() - start.x(), ((box.width() - start.x()) / 5 + 1) * 5);
        QCOMPARE(panel->y(), start.y());

        // Once the slide has stopped, a double-click on the picture hides the egg and puts the
        // panel back where it started.
        QTest::mouseDClick(picture, Qt::LeftButton);
        QVERIFY(egg->isHidden());
        QCOMPARE(panel->pos(), start);

        // And it plays again.
        QTest::mouseDClick(icon, Qt::LeftButton);
        QVERIFY(timer->isActive());
        QVERIFY(egg->isVisible());
    }

    void escapeOnEitherButtonClosesAndFrees_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "BitBtn1";
        QTest::newRow("Info") << "BitBtn2";
    }
    void escapeOnEitherButtonClosesAndFrees()
    {
        QFETCH(QString, button);
        QPointer<TAboutBox> box = new TAboutBox(nullptr, options());
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        auto *target = box->findChild<QPushButton *>(button);
        // The rain timer is watched through a QPointer, so the test can check that it is deleted
        // along with the box.
        QPointer<QTimer> rainTimer = box->findChild<QTimer *>("tmTimer");
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        // The box may disappear only once further events have been processed, so the check polls
        // until it is gone.
        QTRY_VERIFY(box.isNull());
        QVERIFY(rainTimer.isNull());
    }

    void okClosesAndFrees()
    {
        QPointer<TAboutBox> box = new TAboutBox(nullptr, options());
        box->show();
        // The OK button holds the focus from the start, so Enter or Space go to it.
        QCOMPARE(box->focusWidget(), box->findChild<QPushButton *>("BitBtn1"));
        QTest::mouseClick(box->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
        QTRY_VERIFY(box.isNull());
    }

    void aboutCommandOpensTheWindowModallyAndFreesIt()
    {
        TAppForm form(offlineCheckConfig());
        form.show();
        QPointer<TAboutBox> seen;
        QString title;
        // A zero-delay timer fires from inside the modal event loop that About1Click runs; closing
        // the box there is what lets About1Click return, and the title comparison after the call
        // relies on that order.
        QTimer::singleShot(0, &form, [&] {
            seen = qobject_cast<TAboutBox *>(QApplication::activeModalWidget());
            if (seen) {
                title = seen->windowTitle();
                QCOMPARE(seen->parentWidget(), &form);
                seen->close();
            }
        });
        form.About1Click();
        QCOMPARE(title, QStringLiteral("About Zentrova"));
        QTRY_VERIFY(seen.isNull());
    }

    void dragsByTheBodyOnly_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("window") << "AboutBox" << int(Qt::LeftButton) << true;
        QTest::newRow("panel") << "Panel1" << int(Qt::LeftButton) << true;
        QTest::newRow("name") << "Label2" << int(Qt::LeftButton) << true;
        QTest::newRow("logo, middle button") << "Image2" << int(Qt::MiddleButton) << true;
        // A right-button press and a press on the link are both expected to leave the window where
        // it is.
        QTest::newRow("right button") << "Label2" << int(Qt::RightButton) << false;
        QTest::newRow("link") << "Label5" << int(Qt::LeftButton) << false;
    }
    void dragsByTheBodyOnly()
    {
        QFETCH(QString, source);
        QFETCH(int, button);
        QFETCH(bool, moves);
        TAboutBox box(nullptr, options());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QWidget *w = source == "AboutBox" ? &box : box.findChild<QWidget *>(source);
        const auto b = Qt::MouseButton(button);
        const QPoint local(5, 5);
        const QPoint global = w->mapToGlobal(local);
        const QPoint before = box.pos();
        // Press and release events carry the button itself, while move events carry only the
        // buttons held down; offsets are added to both the local and the global position, so the
        // final release at (45, 25) should move the box by exactly that amount.
        auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(local + offset), QPointF(global + offset),
                          type == QEvent::MouseMove ? Qt::NoButton : b, held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, {}, b);
        send(QEvent::MouseMove, {30, 20}, b);
        send(QEvent::MouseMove, {45, 25}, b);
        send(QEvent::MouseButtonRelease, {45, 25}, {});
        // The drag must have ended with the release, whether or not the window moved.
        QVERIFY(!box.drag.active());
        if (moves)
            QTRY_COMPARE(box.pos(), before + QPoint(45, 25));
        else
            QCOMPARE(box.pos(), before);
    }

    void rainFallsAroundThePanelAndStays()
    {
        TAboutBox box(nullptr, options());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The offscreen platform gives windows a 2 px frame, so this tells the outer size from the client's.
        QCOMPARE(box.rain().capturedSize(), box.frameGeometry().size());
        // One rain column per 8 px of the outer width and two drops per column: a frame 400 px
        // wide gives 50 columns and 100 drops.
        QCOMPARE(box.rain().matrixWidth(), box.frameGeometry().width() / 8);
        QCOMPARE(box.rain().dropCount(), 2 * box.rain().matrixWidth());

        // The left margin holds six columns, twelve drops: one tick paints at most two lit cells
        // per drop there, so more lit cells means earlier characters stayed on the surface.
        auto litCellsLeftOfPanel = [&box] {
            // The window is grabbed and split into 8 by 12 cells; a cell in the leftmost six
            // columns counts as lit when any of its pixels is a rain colour.
            const QImage shot = box.screen()->grabWindow(box.winId()).toImage();
            int lit = 0;
            for (int row = 0; row * 12 < shot.height(); ++row)
                for (int col = 0; col < 6; ++col) {
                    bool any = false;
                    for (int y = row * 12; y < std::min(row * 12 + 12, shot.height()) && !any; ++y)
                        for (int x = col * 8; x < col * 8 + 8 && !any; ++x)
                            any = isRain(shot.pixel(x, y));
                    lit += any ? 1 : 0;
                }
            return lit;
        };
        QTRY_VERIFY(litCellsLeftOfPanel() > 24);

        // Nothing rains onto the panel: the band between the name and the buttons stays black.
        const QImage shot = box.screen()->grabWindow(box.winId()).toImage();
        const QRect panel = box.findChild<QWidget *>("Panel1")->geometry();
        // The coordinates of the first failing pixel go into the failure message.
        for (int y = panel.top() + 165; y < panel.top() + 220; ++y)
            for (int x = panel.left() + 5; x < panel.right() - 5; ++x)
                QVERIFY2(!isRain(shot.pixel(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
};

QTEST_MAIN(AboutBoxTest)
#include "aboutbox_test.moc"
