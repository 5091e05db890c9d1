// Ending the program while the update check waits on a server that never answers: the program
// must neither wait for the worker nor crash on its way out. Passes when it exits with 0.

#include "app/appform.h"
#include "windowkit/zentrovaapplication.h"
#include "support/localwebservice.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
// Never ended: the server stays silent and the worker stays blocked until the process is gone.
LocalWebService *silentService = nullptr;
}

int main(int argc, char *argv[])
{
    ZentrovaApplication app(argc, argv);
    silentService = new LocalWebService(LocalWebService::Transport::Https);
    silentService->setReply(QStringLiteral("/php/check2.php"), CannedReply::silence());

    QTemporaryDir settingsFolder;
    UpdateCheckConfig config;
    config.serviceHost = QUrl(silentService->url(QStringLiteral("/"))).authority();
    config.postOptions.caFile = silentService->authorityFile();
    config.settingsFolder = settingsFolder.path();
    config.timeoutMs = 600000; // far beyond the test's own limit: only not waiting lets it pass
    config.siteUrl = QStringLiteral("https://home.example/");

    TAppForm form(config);
    form.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&form] {
        if (!silentService->received().isEmpty())
            form.close(); // the last window: the program ends
    });
    watch.start(20);
    const int result = app.exec();
    if (silentService->received().isEmpty()) {
        std::fprintf(stderr, "the check never reached the server\n");
        return 1;
    }
    return result;
}
