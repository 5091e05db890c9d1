// Helper programs run apart: they read their input, answer on standard output, and get nothing of
// ours but that; a helper that hangs, crashes or floods us is stopped and reported as such.

#include "platform/helperprocess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A wall limit of 0 is replaced by 20 seconds, so no test waits on a helper without a limit.
HelperResult runShell(const char *script, QByteArrayView input = {}, HelperLimits limits = {})
{
    if (limits.wallMilliseconds == 0)
        limits.wallMilliseconds = 20'000;
    return RunHelperProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script)}, input, limits);
}

TEST(HelperProcess, ReadsItsInputAndAnswers)
{
    // 300000 bytes is more than a Linux pipe's default 64 KiB buffer, so input must be fed while
    // output is read, or cat blocks.
    const QByteArray input = QByteArray(300'000, 'a') + "end";
    const HelperResult result = runShell("cat; printf done", input);
    EXPECT_EQ(result.ending, HelperResult::Ending::Exited);
    EXPECT_EQ(result.exitCode, 0);
    // The answer is all the input followed by "done".
    EXPECT_EQ(result.output, input + "done");

    // A nonzero exit still ends as Exited, with its code kept.
    const HelperResult failed = runShell("exit 3");
    EXPECT_EQ(failed.ending, HelperResult::Ending::Exited);
    EXPECT_EQ(failed.exitCode, 3);
}

TEST(HelperProcess, InheritsNothingButItsInputAndOutput)
{
    // An open descriptor of ours without close-on-exec, and an environment variable of ours.
    const int ours = ::open("/dev/null", O_RDONLY);
    // 3 or above, so it is none of the standard streams.
    ASSERT_GE(ours, 3);
    qputenv("ZENTROVA_HELPER_TEST_SECRET", "leaked");
    // Prints six lines: open descriptors, the environment on one line, the core, CPU and virtual
    // memory limits, then the working directory.
    const HelperResult result = runShell("ls /proc/$$/fd | tr '\\n' ' '; echo; env | sort | tr '\\n' ' '; echo; "
                                         "ulimit -c; ulimit -t; ulimit -v; pwd");
    ::close(ours);
    qunsetenv("ZENTROVA_HELPER_TEST_SECRET");

    const QList<QByteArray> lines = result.output.split('\n');
    ASSERT_GE(lines.size(), 6) << result.output.toStdString();
    // Only standard input, output and error are open in the helper.
    EXPECT_EQ(lines[0].trimmed(), QByteArray("0 1 2")) << "open descriptors";
    EXPECT_FALSE(lines[1].contains("ZENTROVA_HELPER_TEST_SECRET"));
    // The runner sets its own environment, which includes this variable.
    EXPECT_TRUE(lines[1].contains("QT_QPA_PLATFORM=offscreen"));
    EXPECT_EQ(lines[2], QByteArray("0")) << "core dumps";
    EXPECT_EQ(lines[3], QByteArray("unlimited")) << "no processor limit was asked for";
    EXPECT_EQ(lines[5], QByteArray("/"));
}

TEST(HelperProcess, LimitsApplyBeforeItStarts)
{
    HelperLimits limits;
    // 512 MiB; ulimit -v reports KiB, so 536870912 bytes show as 524288.
    limits.memoryBytes = qint64(512) << 20;
    limits.cpuSeconds = 7;
    const HelperResult result = runShell("ulimit -t; ulimit -v", {}, limits);
#if defined(__SANITIZE_ADDRESS__)
    // Left off under AddressSanitizer, whose shadow memory needs terabytes of address space.
    EXPECT_EQ(result.output, QByteArray("7\nunlimited\n"));
#else
    EXPECT_EQ(result.output, QByteArray("7\n524288\n"));
#endif
}

TEST(HelperProcess, HangsCrashesAndFloodsAreStopped)
{
    HelperLimits briefly;
    briefly.wallMilliseconds = 300;
    const HelperResult hang = runShell("exec sleep 60", {}, briefly);
    // After 300 ms the sleep is stopped and reported as a timeout.
    EXPECT_EQ(hang.ending, HelperResult::Ending::TimedOut);

    // Its output closed but still running: stopped all the same.
    const HelperResult lingering = runShell("exec >&-; exec sleep 60", {}, briefly);
    // Closed output does not end the wait; the wall limit still applies.
    EXPECT_EQ(lingering.ending, HelperResult::Ending::TimedOut);

    // The shell prints, then kills itself with SIGSEGV; the ending reports that signal.
    const HelperResult crash = runShell("printf partial; kill -SEGV $$");
    EXPECT_EQ(crash.ending, HelperResult::Ending::Signalled);
    EXPECT_EQ(crash.signal, SIGSEGV);

    HelperLimits small;
    small.wallMilliseconds = 20'000;
    small.maxOutputBytes = 100'000;
    const HelperResult flood = runShell("exec cat /dev/zero", {}, small);
    EXPECT_EQ(flood.ending, HelperResult::Ending::OutputTooLarge);
    // The output kept stops at exactly the limit.
    EXPECT_EQ(flood.output.size(), 100'000);

    HelperLimits processor;
    processor.cpuSeconds = 1;
    processor.wallMilliseconds = 20'000;
    // A busy loop reaching the one-second CPU limit gets SIGXCPU from the kernel.
    const HelperResult spin = runShell("while :; do :; done", {}, processor);
    EXPECT_EQ(spin.ending, HelperResult::Ending::Signalled);
    EXPECT_EQ(spin.signal, SIGXCPU);
}

TEST(HelperProcess, AMissingProgramIsReportedAsSuch)
{
    QTemporaryDir dir;
    // A path inside the temporary folder that does not exist.
    const HelperResult result = RunHelperProcess(dir.filePath("missing"), {}, {}, HelperLimits{});
    EXPECT_EQ(result.ending, HelperResult::Ending::NotStarted);
    // A name that is not found gives an empty path.
    EXPECT_TRUE(FindHelperProgram(QStringLiteral("no-such-helper-program")).isEmpty());
}

} // namespace
