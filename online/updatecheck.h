#pragma once
// One update check: reads the check's settings, asks the maker's web service for the current
// version (within the user's choice and the daily throttle) and publishes what the main window needs.

#include "base/identity.h"
#include "online/formpost.h"
#include "online/settingsstore.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Where a check goes and what it reads. The program uses the defaults; tests pass their own.
struct UpdateCheckConfig {
    QString serviceHost;    // host, with ":port" when not the standard one
    PostOptions postOptions;
    QString settingsFolder; // empty: the user's settings
    // Today's date, and the locale whose short date format turns it into the stored date text.
    std::function<QDate()> clock = [] { return QDate::currentDate(); };
    QLocale dateLocale = QLocale::system();
    int timeoutMs = 10000;
    // The home page, opened from the notification when the reply gave no usable download address.
    QString siteUrl;

    // BuildConfig::ServiceHost and SiteUrl, the user's settings, the system's clock and date format.
    static UpdateCheckConfig defaults();
};

// What a check shares with the main thread. The worker writes everything before CheckDone and sets
// CheckDone last (release); the main thread reads the rest only after it has seen CheckDone
// (acquire). From then on the store belongs to the main thread.
struct CheckState {
    std::atomic<bool> CheckDone{false};
    bool MenuReady = false;
    bool UpdateAvailable = false;
    int ShowUpdateSetting = 0;
    QString NewVersion;
    QString DownloadUrl;
    std::unique_ptr<SettingsStore> store;

    // The program is ending and no longer waits for this check: the worker stops touching anything
    // outside its own state. The worker holds the gate except while it waits on the network, so
    // abandoning never waits for the service. A transfer under way is stopped too, so the worker
    // does not linger in the HTTP client.
    void abandon();
    std::mutex gate;
    bool abandoned = false;
    std::atomic<bool> stopTransfer{false};
};

// The check itself (the worker's body); every failure is recorded in ErrorLog, none escapes.
// identity is the program's identity as fixed at start-up.
void RunUpdateCheck(CheckState &state, const UpdateCheckConfig &config, const AppIdentity &identity);

// The date text stored as "LastUpdateCheck" for a run on this config's clock and locale.
QString CheckDateText(const UpdateCheckConfig &config);
