/*
 * Runs one update check on a worker thread and hands the outcome to the main thread through
 * CheckState. The worker holds state.gate for the whole run except during the post, and it tests
 * abandoned again once it has the gate back, so after abandon returns the worker no longer touches
 * ErrorLog or the store. The run reads the stored settings, applies the user's ShowUpdate choice
 * and the daily throttle, records the attempt, posts the request and saves the reply's version and
 * address. It ends by setting CheckDone with release order.
 */
#include "online/updatecheck.h"

#include "buildconfig.h"
#include "online/clientidentity.h"
#include "online/errorlog.h"
#include "online/replytag.h"
#include "online/scrambler.h"
#include "online/updatedecision.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

const QChar CR(u'\r');

QString typeName(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    // The demangler returns memory from malloc, so the unique_ptr frees it with std::free; on
    // failure status is nonzero and the mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                                &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

UpdateCheckConfig UpdateCheckConfig::defaults()
{
    UpdateCheckConfig config;
    config.serviceHost = QString::fromUtf8(BuildConfig::ServiceHost);
    config.siteUrl = QString::fromUtf8(BuildConfig::SiteUrl);
    return config;
}

void CheckState::abandon()
{
    // Set before taking the gate, which the worker may hold until it reaches the post; the flag
    // makes that post stop early instead of running its full course.
    stopTransfer.store(true, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(gate);
    abandoned = true;
}

QString CheckDateText(const UpdateCheckConfig &config)
{
    return config.dateLocale.toString(config.clock(), QLocale::ShortFormat);
}

void RunUpdateCheck(CheckState &state, const UpdateCheckConfig &config, const AppIdentity &identity)
{
    std::unique_lock<std::mutex> hold(state.gate);
    if (state.abandoned)
        return;
    state.CheckDone.store(false, std::memory_order_relaxed);
    ErrorLog.Clear();

    // A failing step only logs and leaves its value empty or the store null; the run goes on, and
    // the later steps cope with both.
    QString name;
    try {
        name = StoreName(identity.productTitle);
    } catch (const std::exception &) {
        ErrorLog.Append(QStringLiteral("Error: MD5 generate problem!"));
    }
    QString guid;
    try {
        guid = MachineGuid();
    } catch (const std::exception &) {
        ErrorLog.Append(QStringLiteral("Error: GUID generate problem!"));
    }
    try {
        state.store = SettingsStore::Open(name, config.settingsFolder);
    } catch (const std::exception &) {
        ErrorLog.Append(QStringLiteral("Error: Registry open problem!"));
    }
    SettingsStore *store = state.store.get();

    // Reads that fail give their defaults.
    const auto readText = [store](const QString &key) -> QString {
        try {
            return store ? store->ReadText(key, {}) : QString();
        } catch (const std::exception &) {
            return {};
        }
    };
    const auto readInteger = [store](const QString &key, int fallback) -> int {
        try {
            return store ? store->ReadInteger(key, fallback) : fallback;
        } catch (const std::exception &) {
            return fallback;
        }
    };

    const QString lastCheck = readText(QStringLiteral("LastUpdateCheck"));
    const int count = readInteger(QStringLiteral("LastUpdateCheckCount"), 0);
    state.DownloadUrl = readText(QStringLiteral("CurrentURL"));
    if (!state.DownloadUrl.isEmpty())
        state.DownloadUrl = UnscrambleText(state.DownloadUrl);
    // A missing ShowUpdate counts as 1. Only 0 skips the service; any other value still contacts
    // it, but UpdateWanted never announces.
    state.ShowUpdateSetting = readInteger(QStringLiteral("ShowUpdate"), 1);

    const auto finish = [&state] { state.CheckDone.store(true, std::memory_order_release); };

    if (state.ShowUpdateSetting == 0) {
        state.MenuReady = true;
        finish();
        return;
    }
    const QString today = CheckDateText(config);
    // With a stored count of 5 and today's date, contact is false and the service is not asked.
    const ThrottleStep step = NextThrottleStep(lastCheck, count, today);
    if (!step.contact) {
        state.MenuReady = true;
        finish();
        return;
    }
    // The day's count goes up before the request, whatever the exchange brings.
    try {
        if (store) {
            store->WriteText(QStringLiteral("LastUpdateCheck"), today);
            store->WriteInteger(QStringLiteral("LastUpdateCheckCount"), step.count);
        }
    } catch (const std::exception &) {
    }

    try {
        QStringList lines{QStringLiteral("cmd=check"), QStringLiteral("appname=") + identity.productTitle,
                          QStringLiteral("version=") + identity.versionString, QStringLiteral("os=") + OsDescription()};
        try {
            lines.append(QStringLiteral("local=") + LocaleName());
        } catch (const std::exception &) {
            ErrorLog.Append(QStringLiteral("Error: LocaleName2 problem!"));
        }
        lines.append(QStringLiteral("guid=") + guid);

        // HTTPS only, certificate checked: a plain-HTTP retry would let anyone on the way answer
        // in the service's place and would send the machine's identity in clear text.
        const QString url = QStringLiteral("https://") + config.serviceHost + QStringLiteral("/php/check2.php");
        // A copy, so the abort pointer set here never reaches the shared config.
        PostOptions postOptions = config.postOptions;
        postOptions.abort = &state.stopTransfer;
        QString reply;
        QString failure;
        hold.unlock();
        try {
            reply = PostForm(url, lines, config.timeoutMs, postOptions);
        } catch (const std::exception &error) {
            failure = messageOf(error);
        }
        hold.lock();
        // After an abandon the run ends here without writing ErrorLog, the store or CheckDone.
        if (state.abandoned)
            return;
        // failure stays a null string unless PostForm raised, in which case reply stays empty.
        if (!failure.isNull())
            ErrorLog.Append(QStringLiteral("HTTPS Response:") + CR + failure);

        const QStringList replyLines = SplitReplyLines(reply);
        if (reply.startsWith(QLatin1String("ERROR")))
            ErrorLog.Append(QStringLiteral("INVALIDSERVERRESPONSE"));

        if (!ErrorLog.HasError) {
            if (!replyLines.isEmpty()) {
                // The first reply line carries the version and the second the download address,
                // each read with ExtractTag; a line not in tag form yields empty text, and that
                // empty text is stored too.
                state.NewVersion = ExtractTag(replyLines.at(0), QStringLiteral("version"));
                try {
                    if (store)
                        store->WriteText(QStringLiteral("CurrentVersion"), state.NewVersion);
                } catch (const std::exception &) {
                }
            }
            if (replyLines.size() > 1) {
                state.DownloadUrl = ExtractTag(replyLines.at(1), QStringLiteral("url"));
                try {
                    // Saved scrambled, in the form that the next run unscrambles when it reads
                    // CurrentURL.
                    if (store)
                        store->WriteText(QStringLiteral("CurrentURL"), ScrambleText(state.DownloadUrl));
                } catch (const std::exception &) {
                }
            }
            state.MenuReady = true;
            if (UpdateWanted(state.NewVersion, identity.versionString, state.ShowUpdateSetting, step))
                state.UpdateAvailable = true;
        }
    } catch (const std::exception &error) {
        // An exception raised outside the inner handlers, such as one thrown while the request
        // lines are built, is logged with its demangled type name and message.
        ErrorLog.Append(typeName(error) + QStringLiteral(" Error:") + CR + messageOf(error));
    }
    finish();
}
