#pragma once
// What the benchmarks that drive the main window share: the platform they run on and a window in
// which nothing but the benchmark is at work.

#include "app/appform.h"

#include <QSize>
#include <QString>
#include <QTest>
#include <QTimer>

#include <cstdio>

// The offscreen platform, unless the caller named one (QT_QPA_PLATFORM=xcb for a real window).
// Called before the application object is made.
inline void UseOffscreenPlatformUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Shows the window with no start composition and no update check running. False, with a line on
// standard error, when the window never appears.
inline bool ShowQuietWindow(TAppForm &form)
{
    form.Timer1->stop();
    form.TimerChecker->stop();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "The main window did not appear.\n");
        return false;
    }
    return true;
}
