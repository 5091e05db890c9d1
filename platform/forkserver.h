#pragma once
// The helper's side of a fork server (forkservice.h is the caller's): it waits for jobs on its
// control socket and runs each in a child forked from itself, so a child starts with everything
// the server loaded but shares nothing with the jobs before or after it. It tells the caller how
// each child ended, stops a child whose caller has let go of it, and ends with its caller.

#include <QByteArrayView>

#include <functional>

// What a child runs: file is the job's open file, reply the socket to answer on, request the
// caller's bytes. Its result is the child's exit status.
using ForkedJob = std::function<int(int file, int reply, QByteArrayView request)>;

// The descriptor on which a server started by HelperService finds its control socket.
inline constexpr int ForkServerControlFd = 3;
// The descriptors on which a child finds its job's file and its answering socket.
inline constexpr int ForkedJobFileFd = 3;
inline constexpr int ForkedJobReplyFd = 4;

// Jobs this server hands on whole to other servers it started, rather than running them itself:
// the control socket of the server a request goes to, or -1 to run it here. That server answers
// the job and tells its caller how its child ended.
using ForkServerRelay = std::function<int(QByteArrayView request)>;

// Serves until the caller closes the control socket; returns the server's exit status. With a
// relay, its jobs go to the other servers, which end when this one closes their sockets.
int RunForkServer(int controlFd, const ForkedJob &job, const ForkServerRelay *relay = nullptr);
