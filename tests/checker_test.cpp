// The update check as the main window runs it: the worker started by the first tick, the polling,
// the "Update Notifications" entry and the notification window.

#include "app/appform.h"
#include "online/clientidentity.h"
#include "online/windows/newverwindow.h"
#include "online/settingsstore.h"
#include "support/guitestmain.h"
#include "support/localwebservice.h"
#include "support/recordingprompts.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Path the worker posts the check to; each test sets its canned reply here, and received() lists
// the requests that reached it.
const QString checkPath = QStringLiteral("/php/check2.php");

// Host and port of the local service, taken from its root URL, so the form's check goes to it and
// not to the public site.
QString hostOf(const LocalWebService &service)
{
    return QUrl(service.url(QStringLiteral("/"))).authority();
}

} // namespace

class CheckerTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

    // Points the check at the given local service and trusts its certificate through caFile. The
    // fixed clock and US English locale keep dates and texts the same on every run, and settings
    // land in the temporary folder that store() also reads.
    UpdateCheckConfig config(const LocalWebService &service)
    {
        UpdateCheckConfig config;
        config.serviceHost = hostOf(service);
        config.postOptions.caFile = service.authorityFile();
        config.settingsFolder = folder.path();
        config.clock = [] { return QDate(2026, 3, 14); };
        config.dateLocale = QLocale(QLocale::English, QLocale::UnitedStates);
        config.timeoutMs = 5000;
        config.siteUrl = QStringLiteral("https://home.example/");
        return config;
    }
    // The form's store: named after the title the form fixes at start-up.
    SettingsStore store() { return SettingsStore(StoreName(QStringLiteral("KESTRANI - Zentrova")), folder.path()); }
    static QAction *entry(TAppForm &form) { return form.findChild<QAction *>(QStringLiteral("UpdateNotifications1")); }
    // True once TimerChecker has stopped, which these tests take as the check having ended; gives
    // up after 20 seconds and then returns false.
    static bool checkOver(TAppForm &form)
    {
        return QTest::qWaitFor([&form] { return !form.TimerChecker->isActive(); }, 20000);
    }

private Q_SLOTS:
    // Removes the stored settings before each test, so a ShowUpdate of 0 left by one test cannot
    // turn off the check in the next.
    void init()
    {
        QFile::remove(store().filePath());
    }

    // A reply naming version 2.3 and a download URL: after exactly one request the entry is
    // enabled and checked, and clicking the label opens that URL through the recording prompts.
    void updateOpensTheNotification()
    {
        RecordingPrompts answers;
        LocalWebService service;
        service.setReply(checkPath, CannedReply(200, "<version>2.3</version>\n<url>https://dl.example/z.zip</url>\n"));
        TAppForm form(config(service));
        form.show();
        QVERIFY(!entry(form)->isEnabled());
        QVERIFY(checkOver(form));
        QCOMPARE(service.received().size(), 1);
        QVERIFY(entry(form)->isEnabled());
        QVERIFY(entry(form)->isChecked());
        QVERIFY(form.NewVer);
        QCOMPARE(form.NewVer->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Click to download Zentrova 2.3"));
        // Polled rather than checked once, since the window need not be visible yet at this point.
        QTRY_VERIFY(form.NewVer->isVisible());
        form.NewVer->Label2Click();
        QCOMPARE(answers.openedUrls.size(), size_t(1));
        QCOMPARE(answers.openedUrls.front(), QUrl(QStringLiteral("https://dl.example/z.zip")));
    }

    void turnedOffAndOnAgain()
    {
        LocalWebService service;
        service.setReply(checkPath, CannedReply(200, "<version>2.3</version>\n"));
        // Written before the form is built, so the form finds it at start-up: no request is sent
        // and no notification window is made.
        store().WriteText(QStringLiteral("ShowUpdate"), QStringLiteral("0"));
        TAppForm form(config(service));
        form.show();
        QVERIFY(checkOver(form));
        QVERIFY(service.received().isEmpty());
        QVERIFY(!form.NewVer);
        QAction *notifications = entry(form);
        QVERIFY(notifications->isEnabled());
        QVERIFY(!notifications->isChecked());

        // Each trigger flips the check mark and writes the new value to the store at once, read
        // back here through a second SettingsStore.
        notifications->trigger();
        QVERIFY(notifications->isChecked());
        QCOMPARE(store().ReadText(QStringLiteral("ShowUpdate")), QStringLiteral("1"));
        notifications->trigger();
        QVERIFY(!notifications->isChecked());
        QCOMPARE(store().ReadText(QStringLiteral("ShowUpdate")), QStringLiteral("0"));
    }

    void failedExchangeKeepsTheEntryDisabled()
    {
        // HTTPS expected, plain HTTP found: the exchange fails and is not retried in the clear.
        LocalWebService plain(LocalWebService::Transport::Http);
        plain.setReply(checkPath, CannedReply(200, "<version>2.3</version>\n"));
        TAppForm form(config(plain));
        form.show();
        QVERIFY(checkOver(form));
        QVERIFY(plain.received().isEmpty());
        // Disabled after the failed exchange, yet still checked, because ShowUpdate was never set
        // to 0.
        QVERIFY(!entry(form)->isEnabled());
        QVERIFY(entry(form)->isChecked());
        QVERIFY(!form.NewVer);
    }
};

ZENTROVA_GUI_TEST_MAIN(CheckerTest)
#include "checker_test.moc"
