#pragma once
// The main window loads its pictures off the main thread: window tests and benchmarks that load a
// picture wait here until it has been shown (or its error has reached the error box).

#include "app/appform.h"
#include "app/pictureloadcontroller.h"

#include <QTest>

// True once no load of form's is running any more; false when one still runs at the deadline.
[[nodiscard]] inline bool waitForPictureLoads(TAppForm &form, int deadlineMs = 120'000)
{
    return QTest::qWaitFor([&form] { return !form.pictureLoads()->loading(); }, deadlineMs);
}
