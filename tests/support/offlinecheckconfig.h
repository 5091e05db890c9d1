#pragma once
// An update check for window tests that never reaches the real service nor the user's settings:
// its host refuses connections and its settings live in a folder of the test's own.

#include "online/updatecheck.h"

#include <QTemporaryDir>

inline UpdateCheckConfig offlineCheckConfig()
{
    static QTemporaryDir settingsFolder;
    UpdateCheckConfig config = UpdateCheckConfig::defaults();
    config.serviceHost = QStringLiteral("127.0.0.1:1");
    config.settingsFolder = settingsFolder.path();
    config.timeoutMs = 1000;
    return config;
}
