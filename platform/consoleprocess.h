#pragma once
// One command line run through the system's command interpreter as a hidden child process whose
// standard output and standard error share one pipe. It never has our terminal: its standard input
// is empty, or a second pipe that we write, and it runs in a process group of its own, so a program
// started from a terminal in the background is not stopped by the system when the command touches
// the terminal, and stop() ends the command together with everything it started.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

class QProcess;

// What the child reads: nothing (the empty device), or what writeInput() writes.
enum class ChildInput { Empty, Pipe };

class ConsoleProcess
{
public:
    ConsoleProcess() = default;
    // Closes our end of the pipe, and ends and reaps a child that was started but not waited for.
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess &) = delete;
    ConsoleProcess &operator=(const ConsoleProcess &) = delete;

    // Starts the interpreter on commandLine with folder as its current folder; the child's search
    // path starts with that folder, so a program placed there is found first. False when the child
    // cannot be started (for example when the folder does not exist); nothing is left open then.
    // With ChildInput::Pipe the child reads what writeInput() writes. The child has our
    // environment, with the entries of extraEnvironment ("NAME=value") in place of ours.
    bool start(const QString &commandLine, const QString &folder, ChildInput input = ChildInput::Empty,
               const QByteArrayList &extraEnvironment = {});

    // Writes all of data to the child's standard input, blocking while the pipe is full. What the
    // child writes meanwhile goes to onOutput, so a child that talks while it reads never waits for
    // us. False when the child no longer reads (it ended, or closed its input) or there is no pipe.
    bool writeInput(const char *data, qsizetype size, const std::function<void(const QByteArray &)> &onOutput);

    // The child sees the end of its input.
    void closeInput();

    // Blocks until the child (or anything it started) writes, and returns at most maxBytes of it.
    // Empty once every writer has closed the pipe, or when nothing was started.
    QByteArray read(qsizetype maxBytes);

    // Waits at most timeoutMs for output (or the pipe's end) to be ready for read(). False when
    // the time ran out first.
    bool waitForOutput(int timeoutMs);

    // Ends the command and everything it started at once. read() then soon reports the end, and
    // wait() returns -1 once all of it has ended.
    void stop();

    // Blocks until the child has ended. Its exit code, or -1 when it was not started or did not
    // end normally (killed by a signal).
    int wait();

private:
    int readFd = -1;
    int writeFd = -1;
    bool outputEnded = false;
    long long childId = -1;   // process id while the child is running and not yet waited for
    bool stopped = false;     // stop() killed it
};

// The interpreter's quoting of one argument: the text stays one word with every character literal.
QString quoteForInterpreter(const QString &argument);

// Makes process run below the normal priority from its next start on: it gets a processor when
// the others' work leaves one free (and all of one when nothing else runs).
void runBelowNormalPriority(QProcess &process);

// The file name of a program as the system spells it ("ffmpeg" here, "ffmpeg.exe" on Windows).
QString programFileName(const QString &baseName);
