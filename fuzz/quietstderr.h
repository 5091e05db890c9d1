#pragma once
// For a fuzz target that runs a loader in its own process, without the helper's sink for standard
// error. Libraries that print their own diagnostics on standard error (libjxl prints the place of
// every failure it meets in a damaged file) are run with standard error set aside: what they print
// is dropped, and whatever else the process printed meanwhile is passed on afterwards.

#include <QByteArrayView>

#include <functional>

// Runs work (on this thread; other threads go on) while standard error goes to a scratch file;
// then prints the lines for which keep is true where standard error went before. One such run at
// a time; exceptions from work pass on once standard error is back.
void RunWithStandardErrorFiltered(const std::function<void()> &work, const std::function<bool(QByteArrayView line)> &keep);
