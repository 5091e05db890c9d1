#pragma once
// The caller's side of a fork server: one of our helper programs, started once per calling process
// when it is first needed, that starts a fresh child of itself for every job. The child gets an
// open file (never a path) and a socket to answer on; it runs under limits of memory and processor
// time, and inherits nothing of ours. A job is abandoned by letting go of it: the server then stops
// its child at once. See forkserver.h for the helper's side.

#include "platform/uniquefd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct HelperLimits {
    qint64 memoryBytes = 0;    // the child's address space; 0 leaves it unlimited
    int cpuSeconds = 0;        // its processor time; 0 leaves it unlimited
    int wallMilliseconds = 0;  // time until the caller gives up on it, however it spends it
};

// How a job's child ended.
struct HelperEnding {
    enum class Kind { Exited, Signalled, TimedOut, Abandoned, Lost };
    Kind kind = Kind::Lost;  // Lost: the server went away before it could tell
    int exitCode = -1;       // when it exited
    int signal = 0;          // when a signal ended it (a crash, its sandbox, a processor-time limit)
};

class HelperJob
{
public:
    struct Message {
        QByteArray bytes;
        UniqueFd fd;  // a descriptor sent along, if any
    };

    ~HelperJob();
    HelperJob(const HelperJob &) = delete;
    HelperJob &operator=(const HelperJob &) = delete;

    // Waits for the child's next message (true) or for the job's end (false, see ending()): the
    // child has ended, the deadline set at start has passed, or abandon() was called (or a console
    // program was asked to stop, interruption.h). A child that sends a message larger than
    // maxMessageBytes has it cut short.
    bool next(Message &message);
    const HelperEnding &ending() const { return m_ending; }

    // From any thread: next() returns false at once (Abandoned) and the child is stopped.
    void abandon();

    static constexpr qsizetype maxMessageBytes = 256 * 1024;

private:
    friend class HelperService;
    HelperJob(UniqueFd data, UniqueFd status, qint64 deadline);
    void finish(HelperEnding::Kind kind);
    void readStatus();

    UniqueFd m_data;
    UniqueFd m_status;
    UniqueFd m_wakeup;
    qint64 m_deadline;
    HelperEnding m_ending;
    bool m_ended = false;
};

class HelperService
{
public:
    // Nothing starts until the first job.
    HelperService(QString program, QStringList arguments);
    // Ends the server and every child it still runs.
    ~HelperService();
    HelperService(const HelperService &) = delete;
    HelperService &operator=(const HelperService &) = delete;

    // Starts one job: a fresh child of the server gets file (duplicated into it) and request.
    // Safe to call from several threads at once. Throws std::runtime_error when the server cannot
    // be started.
    std::unique_ptr<HelperJob> start(int file, QByteArrayView request, const HelperLimits &limits);

    // The server's process id, 0 while none runs; for tests.
    qint64 serverProcessId() const;

private:
    bool sendJob(int file, QByteArrayView request, const HelperLimits &limits, int childData, int serverStatus);
    void startServer();
    void stopServer();

    QString m_program;
    QStringList m_arguments;
    mutable std::mutex m_mutex;
    UniqueFd m_control;
    long m_pid = 0;
};

// Where an installed helper of this name lives: beside the running program, or in the program's
// libexec folder. Empty when it is in neither.
QString FindHelperProgram(const QString &name);
