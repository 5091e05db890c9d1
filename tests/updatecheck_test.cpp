// The update check against a local HTTPS service, with its settings in a temporary folder and a
// clock the tests move from day to day.

#include "online/updatecheck.h"

#include "online/checker.h"
#include "online/clientidentity.h"
#include "online/errorlog.h"
#include "online/scrambler.h"
#include "online/updatedecision.h"

#include "support/localwebservice.h"
#include "support/productidentity.h"
#include "support/waituntil.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The path the check posts to; every canned reply is set on it.
const QString checkPath = QStringLiteral("/php/check2.php");
const QString downloadUrl = QStringLiteral("https://dl.example/zentrova-2.3.zip");
const QByteArray updateReply = "<version>2.3</version>\r\n<url>https://dl.example/zentrova-2.3.zip</url>\r\n<note>x</note>\r\n";

QString hostOf(const LocalWebService &service)
{
    return QUrl(service.url(QStringLiteral("/"))).authority();
}

// Each test gets its own service, settings folder and fixed date, so stored counts and values
// start from nothing.
class UpdateCheckTest : public testing::Test
{
protected:
    LocalWebService service{LocalWebService::Transport::Https};
    QTemporaryDir folder;
    // The clock in config reads this member through this, so a test that moves it changes the date
    // of its next check.
    QDate today{2026, 3, 14};
    AppIdentity identity = productIdentity();

    // Trusts the service's own authority, formats dates in US English (14 March 2026 is stored as
    // "3/14/26") and waits at most five seconds.
    UpdateCheckConfig config()
    {
        UpdateCheckConfig config;
        config.serviceHost = hostOf(service);
        config.postOptions.caFile = service.authorityFile();
        config.settingsFolder = folder.path();
        config.clock = [this] { return today; };
        config.dateLocale = QLocale(QLocale::English, QLocale::UnitedStates);
        config.timeoutMs = 5000;
        config.siteUrl = QStringLiteral("https://home.example/");
        return config;
    }

    // RunUpdateCheck is expected to return only once the check has finished, so CheckDone must
    // already be set.
    std::unique_ptr<CheckState> check(const UpdateCheckConfig &settings)
    {
        auto state = std::make_unique<CheckState>();
        RunUpdateCheck(*state, settings, identity);
        EXPECT_TRUE(state->CheckDone.load());
        return state;
    }
    std::unique_ptr<CheckState> check() { return check(config()); }

    // Replaces the service's answer on checkPath for every request that follows.
    void reply(const QByteArray &body, int status = 200, const QByteArray &type = "text/plain")
    {
        service.setReply(checkPath, CannedReply(status, body, type));
    }
    // All requests the service has received since the fixture was made.
    qsizetype contacts() const { return service.received().size(); }

    // The same store the check writes, named after the product title, in the test's folder.
    SettingsStore store() { return SettingsStore(StoreName(identity.productTitle), folder.path()); }
    // Reads the INI file directly and looks for the key in its Settings group, whether its value
    // is empty or not.
    bool stored(const QString &name)
    {
        QSettings file(store().filePath(), QSettings::IniFormat);
        return file.contains(QStringLiteral("Settings/") + name);
    }
    // The date text the check stores for today, in the config's locale.
    QString todayText() { return CheckDateText(config()); }
};

// Without stored settings, the first start posts the six form fields and stores the date, a count
// of one, the new version and the address.
TEST_F(UpdateCheckTest, FirstStartAsksTheServiceAndAnnouncesTheUpdate)
{
    reply(updateReply);
    const auto state = check();

    ASSERT_EQ(contacts(), 1);
    const ReceivedRequest request = service.received().at(0);
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.path, checkPath);
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("cmd"), QStringLiteral("check")},
        {QStringLiteral("appname"), QStringLiteral("KESTRANI - Zentrova")},
        {QStringLiteral("version"), QStringLiteral("2.2")},
        {QStringLiteral("os"), OsDescription()},
        {QStringLiteral("local"), LocaleName()},
        {QStringLiteral("guid"), MachineGuid()},
    };
    // A list of pairs is compared element by element, so the field order matters as well as the
    // content.
    EXPECT_EQ(request.form, expected);

    EXPECT_FALSE(ErrorLog.HasError) << ErrorLog.Text.toStdString();
    EXPECT_TRUE(state->MenuReady);
    EXPECT_TRUE(state->UpdateAvailable);
    EXPECT_EQ(state->ShowUpdateSetting, 1);
    EXPECT_EQ(state->NewVersion, QStringLiteral("2.3"));
    EXPECT_EQ(state->DownloadUrl, downloadUrl);
    ASSERT_TRUE(state->store);

    SettingsStore settings = store();
    EXPECT_EQ(settings.ReadText(QStringLiteral("LastUpdateCheck")), QStringLiteral("3/14/26"));
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("LastUpdateCheckCount"), -1), 1);
    EXPECT_EQ(settings.ReadText(QStringLiteral("CurrentVersion")), QStringLiteral("2.3"));
    EXPECT_EQ(UnscrambleText(settings.ReadText(QStringLiteral("CurrentURL"))), downloadUrl);
    EXPECT_NE(settings.ReadText(QStringLiteral("CurrentURL")), downloadUrl); // never in the clear
}

// Within one day the service is contacted on the first five starts and the update announced on the
// first three; the menu is ready on every start.
TEST_F(UpdateCheckTest, ADayAllowsFiveContactsAndThreeAnnouncements)
{
    reply(updateReply);
    struct Start {
        bool contacts;
        bool announces;
    };
    // Seven starts on one day: the stored count goes 1 to 5 and then stays at 5, which
    // std::min(run + 1, 5) gives; starts six and seven make no contact.
    const Start starts[] = {{true, true}, {true, true}, {true, true}, {true, false}, {true, false}, {false, false}, {false, false}};
    qsizetype expectedContacts = 0;
    for (int run = 0; run < int(std::size(starts)); ++run) {
        SCOPED_TRACE("start " + std::to_string(run + 1));
        const auto state = check();
        expectedContacts += starts[run].contacts ? 1 : 0;
        EXPECT_EQ(contacts(), expectedContacts);
        EXPECT_EQ(state->UpdateAvailable, starts[run].announces);
        EXPECT_TRUE(state->MenuReady); // also when the service was not asked
        EXPECT_EQ(store().ReadInteger(QStringLiteral("LastUpdateCheckCount"), -1), std::min(run + 1, 5));
    }

    // The next day starts again at one.
    today = today.addDays(1);
    // One contact beyond the five of the earlier day, and the announcement comes back.
    const auto nextDay = check();
    EXPECT_EQ(contacts(), expectedContacts + 1);
    EXPECT_TRUE(nextDay->UpdateAvailable);
    EXPECT_EQ(store().ReadInteger(QStringLiteral("LastUpdateCheckCount"), -1), 1);
    EXPECT_EQ(store().ReadText(QStringLiteral("LastUpdateCheck")), todayText());
}

// Each case writes a date and count as text before one check. Same date with count 3 gives a
// contact, count 4 and no announcement; count 7 gives no contact; a count that is not a number, or
// a date in another format, counts as a new day starting at 1.
TEST_F(UpdateCheckTest, StoredDayAndCountDecideTheContact)
{
    reply(updateReply);
    struct Case {
        const char *name;
        QString lastCheck;
        QString count;
        bool contacts;
        int newCount;
        bool announces;
    };
    const Case cases[] = {
        {"earlier date, high count", QStringLiteral("3/13/26"), QStringLiteral("9"), true, 1, true},
        {"same date, count 3", todayText(), QStringLiteral("3"), true, 4, false},
        {"same date, count 7", todayText(), QStringLiteral("7"), false, 7, false},
        {"same date, count not a number", todayText(), QStringLiteral("many"), true, 1, true},
        {"date in another format", QStringLiteral("2026-03-14"), QStringLiteral("5"), true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore settings = store();
        settings.WriteText(QStringLiteral("LastUpdateCheck"), c.lastCheck);
        settings.WriteText(QStringLiteral("LastUpdateCheckCount"), c.count);
        const qsizetype before = contacts();
        const auto state = check();
        EXPECT_EQ(contacts() - before, c.contacts ? 1 : 0);
        EXPECT_EQ(state->UpdateAvailable, c.announces);
        if (c.contacts) {
            EXPECT_EQ(store().ReadInteger(QStringLiteral("LastUpdateCheckCount"), -1), c.newCount);
        }
    }
}

// ShowUpdate 0 stops the contact, 2 contacts but does not announce, and text that is not a number
// is read as 1. Each case uses a fresh folder so that nothing one case stores reaches the next.
TEST_F(UpdateCheckTest, UserChoiceOfNotifications)
{
    reply(updateReply);
    struct Case {
        const char *name;
        QString showUpdate;
        bool contacts;
        int setting;
        bool announces;
    };
    const Case cases[] = {
        {"turned off", QStringLiteral("0"), false, 0, false},
        {"set by hand to 2", QStringLiteral("2"), true, 2, false},
        {"not a number", QStringLiteral("abc"), true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        UpdateCheckConfig settings = config();
        settings.settingsFolder = fresh.path();
        // Written into the fresh folder before the check reads it.
        SettingsStore(StoreName(identity.productTitle), fresh.path()).WriteText(QStringLiteral("ShowUpdate"), c.showUpdate);
        const qsizetype before = contacts();
        const auto state = check(settings);
        EXPECT_EQ(contacts() - before, c.contacts ? 1 : 0);
        EXPECT_TRUE(state->MenuReady);
        EXPECT_EQ(state->ShowUpdateSetting, c.setting);
        EXPECT_EQ(state->UpdateAvailable, c.announces);
    }
}

// Any other version text announces, an older one included, while "2.3 beta", "v2.3", an empty text
// and a number beyond 32 bits do not; NewVersion holds the replied text as given in every case.
TEST_F(UpdateCheckTest, VersionsThatAnnounceAnUpdate)
{
    struct Case {
        QString running;
        QByteArray replied;
        bool announces;
    };
    const Case cases[] = {
        {QStringLiteral("2.2"), "2.3", true},
        {QStringLiteral("2.2"), "2.2", false},
        {QStringLiteral("2.2"), "2.1", true}, // texts are compared, not version orders
        {QStringLiteral("2.2"), "2.3 beta", false},
        {QStringLiteral("2.2"), "v2.3", false},
        {QStringLiteral("2.2"), "", false},
        {QStringLiteral("2.3"), "2.3.0.1", true},
        {QStringLiteral("2.2"), "99999.99999", false}, // beyond a 32-bit number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("running " + c.running.toStdString() + ", replied " + c.replied.toStdString());
        QTemporaryDir fresh;
        UpdateCheckConfig settings = config();
        settings.settingsFolder = fresh.path();
        // check reads this fixture member, so this sets the running version for this case's check.
        identity = productIdentity(c.running);
        reply("<version>" + c.replied + "</version>\n<url>" + downloadUrl.toUtf8() + "</url>\n");
        const auto state = check(settings);
        EXPECT_TRUE(state->MenuReady);
        EXPECT_EQ(state->NewVersion, QString::fromUtf8(c.replied));
        EXPECT_EQ(state->UpdateAvailable, c.announces);
    }
}

// Leading spaces and a sign are accepted within the 32-bit signed range; trailing spaces, a lone
// sign, empty text and hexadecimal are refused.
TEST_F(UpdateCheckTest, WholeNumberTest)
{
    EXPECT_TRUE(IsWholeNumber(QStringLiteral("23")));
    EXPECT_TRUE(IsWholeNumber(QStringLiteral("  -23")));
    EXPECT_TRUE(IsWholeNumber(QStringLiteral("+2147483647")));
    EXPECT_TRUE(IsWholeNumber(QStringLiteral("-2147483648")));
    EXPECT_FALSE(IsWholeNumber(QStringLiteral("2147483648")));
    EXPECT_FALSE(IsWholeNumber(QString()));
    EXPECT_FALSE(IsWholeNumber(QStringLiteral("-")));
    EXPECT_FALSE(IsWholeNumber(QStringLiteral("23 ")));
    EXPECT_FALSE(IsWholeNumber(QStringLiteral("0x17")));
}

// CRLF, LF and CR each end a line; a final break makes no empty last line, but an empty line
// between two others is kept.
TEST_F(UpdateCheckTest, ReplyLinesSplitAtAnyLineBreak)
{
    EXPECT_EQ(SplitReplyLines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitReplyLines(QStringLiteral("a\n")), QStringList{"a"});
    EXPECT_EQ(SplitReplyLines(QStringLiteral("a\n\nb")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(SplitReplyLines(QString()).isEmpty());
}

// Stored values of an earlier run, to see which replies leave them alone.
class StoredUpdateCheckTest : public UpdateCheckTest
{
protected:
    const QString oldUrl = QStringLiteral("https://dl.example/zentrova-2.1.zip");
    // Runs after the fixture's members are made, so store() already names this test's folder.
    void SetUp() override
    {
        SettingsStore settings = store();
        settings.WriteText(QStringLiteral("CurrentVersion"), QStringLiteral("2.1"));
        // Stored scrambled, as the check itself stores it.
        settings.WriteText(QStringLiteral("CurrentURL"), ScrambleText(oldUrl));
    }
    void expectOldValuesKept()
    {
        EXPECT_EQ(store().ReadText(QStringLiteral("CurrentVersion")), QStringLiteral("2.1"));
        EXPECT_EQ(UnscrambleText(store().ReadText(QStringLiteral("CurrentURL"))), oldUrl);
    }
};

// A reply starting with ERROR is refused even when version lines follow: the error log reads
// INVALIDSERVERRESPONSE, the menu is not readied and the old version and address stay.
TEST_F(StoredUpdateCheckTest, RefusedReplyChangesOnlyTheDaysCount)
{
    for (const QByteArray &refusal : {QByteArray("ERROR"), QByteArray("ERROR\r\n<version>2.3</version>\r\n<url>x</url>")}) {
        SCOPED_TRACE(refusal.toStdString());
        reply(refusal);
        const auto state = check();
        EXPECT_TRUE(ErrorLog.HasError);
        EXPECT_EQ(ErrorLog.Text, QStringLiteral("INVALIDSERVERRESPONSE"));
        EXPECT_FALSE(state->MenuReady);
        EXPECT_FALSE(state->UpdateAvailable);
        EXPECT_TRUE(state->NewVersion.isEmpty());
        // On a refused reply the address comes from the stored value.
        EXPECT_EQ(state->DownloadUrl, oldUrl);
        expectOldValuesKept();
    }
    // Both refused checks were counted as contacts of the same day.
    EXPECT_EQ(store().ReadInteger(QStringLiteral("LastUpdateCheckCount"), -1), 2);
}

// A 404 HTML page is taken as a reply without a version: no error, menu ready, and version and
// address stored as empty rather than removed, as stored() and the "unset" default show together.
TEST_F(StoredUpdateCheckTest, ErrorPageIsAcceptedAndClearsTheStoredValues)
{
    reply("<html><body><h1>404 Not Found</h1></body></html>\n<p>gone</p>\n", 404, "text/html");
    const auto state = check();
    EXPECT_FALSE(ErrorLog.HasError);
    EXPECT_TRUE(state->MenuReady);
    EXPECT_FALSE(state->UpdateAvailable);
    EXPECT_TRUE(state->NewVersion.isEmpty());
    EXPECT_TRUE(state->DownloadUrl.isEmpty());
    EXPECT_TRUE(stored(QStringLiteral("CurrentVersion")));
    EXPECT_EQ(store().ReadText(QStringLiteral("CurrentVersion"), QStringLiteral("unset")), QString());
    EXPECT_EQ(store().ReadText(QStringLiteral("CurrentURL"), QStringLiteral("unset")), QString());
}

// Without a url line, the version is replaced while the stored address is kept and used.
TEST_F(StoredUpdateCheckTest, ReplyWithOnlyTheVersionKeepsTheStoredAddress)
{
    reply("<version>2.3</version>");
    const auto state = check();
    EXPECT_TRUE(state->UpdateAvailable);
    EXPECT_EQ(state->NewVersion, QStringLiteral("2.3"));
    EXPECT_EQ(state->DownloadUrl, oldUrl);
    EXPECT_EQ(store().ReadText(QStringLiteral("CurrentVersion")), QStringLiteral("2.3"));
    EXPECT_EQ(UnscrambleText(store().ReadText(QStringLiteral("CurrentURL"))), oldUrl);
}

// Accepted like the 404 page but, unlike it, leaves the stored values as they were.
TEST_F(StoredUpdateCheckTest, EmptyReplyIsAcceptedAndWritesNothing)
{
    reply("");
    const auto state = check();
    EXPECT_FALSE(ErrorLog.HasError);
    EXPECT_TRUE(state->MenuReady);
    EXPECT_FALSE(state->UpdateAvailable);
    EXPECT_TRUE(state->NewVersion.isEmpty());
    EXPECT_EQ(state->DownloadUrl, oldUrl);
    expectOldValuesKept();
}

// A stored address that does not unscramble gives an empty DownloadUrl.
TEST_F(StoredUpdateCheckTest, MalformedStoredAddressStartsEmpty)
{
    store().WriteText(QStringLiteral("CurrentURL"), QStringLiteral("4G21"));
    store().WriteText(QStringLiteral("ShowUpdate"), QStringLiteral("0")); // no contact: the stored value is all there is
    const auto state = check();
    EXPECT_EQ(contacts(), 0);
    EXPECT_TRUE(state->DownloadUrl.isEmpty());
    EXPECT_TRUE(state->MenuReady);
    EXPECT_EQ(state->ShowUpdateSetting, 0);
}

// The error text starts with the HTTPS part and has no HTTP part; the day's date and count are
// still written.
TEST_F(StoredUpdateCheckTest, FailedHttpsIsNotRetriedInTheClear)
{
    // A plain-HTTP server where the check expects HTTPS: the secure post fails, and nothing may
    // then be sent to the same host without encryption.
    LocalWebService plain(LocalWebService::Transport::Http);
    plain.setReply(checkPath, CannedReply(200, updateReply));
    UpdateCheckConfig settings = config();
    settings.serviceHost = hostOf(plain);
    const auto state = check(settings);

    EXPECT_TRUE(plain.received().isEmpty());
    EXPECT_TRUE(ErrorLog.HasError);
    EXPECT_TRUE(ErrorLog.Text.startsWith(QStringLiteral("HTTPS Response:\r"))) << ErrorLog.Text.toStdString();
    EXPECT_FALSE(ErrorLog.Text.contains(QStringLiteral("HTTP Response:")));
    EXPECT_FALSE(state->MenuReady);
    EXPECT_FALSE(state->UpdateAvailable);
    expectOldValuesKept();
    EXPECT_EQ(store().ReadInteger(QStringLiteral("LastUpdateCheckCount"), -1), 1);
    EXPECT_EQ(store().ReadText(QStringLiteral("LastUpdateCheck")), todayText());
}

// Without the test's authority file the TLS handshake fails, and the check treats it like any
// failed exchange.
TEST_F(StoredUpdateCheckTest, UntrustedCertificateIsAFailedExchange)
{
    reply(updateReply);
    UpdateCheckConfig settings = config();
    settings.postOptions.caFile.clear(); // the system's authorities do not know the test's
    const auto state = check(settings);
    EXPECT_TRUE(ErrorLog.Text.startsWith(QStringLiteral("HTTPS Response:\r"))) << ErrorLog.Text.toStdString();
    EXPECT_FALSE(state->MenuReady);
    EXPECT_FALSE(state->UpdateAvailable);
    expectOldValuesKept();
}

// The worker holds its own shared_ptr to the state, so dropping the test's share frees nothing.
// Once the silent service ends, the worker ends without storing a version, leaving only the count.
TEST_F(UpdateCheckTest, AbandonedCheckLeavesTheSettingsAlone)
{
    // Held by unique_ptr so that the service can be ended in the middle of the test.
    auto silent = std::make_unique<LocalWebService>(LocalWebService::Transport::Https);
    silent->setReply(checkPath, CannedReply::silence());
    UpdateCheckConfig settings = config();
    settings.serviceHost = hostOf(*silent);
    settings.postOptions.caFile = silent->authorityFile();
    auto state = std::make_shared<CheckState>();
    // Returns before the exchange ends; the test then waits for the request to arrive.
    TChecker::start(state, settings, identity);
    // Abandoning only after the request has arrived tests the wait for the reply, not the
    // connection.
    ASSERT_TRUE(silent->waitForRequests(1, std::chrono::seconds(30))) << "the worker sent no request";

    state->abandon(); // returns while the worker still waits for the reply
    EXPECT_FALSE(state->CheckDone.load());
    // Sees when the worker releases its share without keeping the state alive.
    const std::weak_ptr<CheckState> watch = state;
    state.reset();
    EXPECT_FALSE(watch.expired()); // the worker keeps its own share

    // Ending the service breaks the connection: the worker ends and writes nothing more.
    silent.reset();
    ASSERT_TRUE(waitUntil([&watch] { return watch.expired(); }, std::chrono::seconds(30))) << "the worker did not end";
    EXPECT_FALSE(ErrorLog.HasError) << ErrorLog.Text.toStdString();
    EXPECT_FALSE(stored(QStringLiteral("CurrentVersion")));
    EXPECT_EQ(store().ReadInteger(QStringLiteral("LastUpdateCheckCount"), -1), 1); // written before the request
}

TEST_F(UpdateCheckTest, AbandonedCheckDoesNotStayOnTheNetwork)
{
    LocalWebService silent(LocalWebService::Transport::Https);
    silent.setReply(checkPath, CannedReply::silence());
    UpdateCheckConfig settings = config();
    settings.serviceHost = hostOf(silent);
    settings.postOptions.caFile = silent.authorityFile();
    // Longer than the 20 seconds waited for below, so a worker that ends in time shows that
    // abandon cut the wait short.
    settings.timeoutMs = 60000;
    auto state = std::make_shared<CheckState>();
    TChecker::start(state, settings, identity);
    ASSERT_TRUE(silent.waitForRequests(1, std::chrono::seconds(30))) << "the worker sent no request";

    // The service stays silent: only abandoning can end the wait before the time-out.
    state->abandon();
    const std::weak_ptr<CheckState> watch = state;
    state.reset();
    EXPECT_TRUE(waitUntil([&watch] { return watch.expired(); }, std::chrono::seconds(20)))
        << "the worker still waits on the service";
    EXPECT_FALSE(ErrorLog.HasError) << ErrorLog.Text.toStdString();
    EXPECT_FALSE(stored(QStringLiteral("CurrentVersion")));
}

} // namespace
