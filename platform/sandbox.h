#pragma once
// Locking a process down before it reads outside bytes, so that whatever those bytes make it do it
// can only compute and answer: no files, no network, no new programs, no other processes.

#include <QString>

#include <initializer_list>

// Moves the calling process into new user, mount, network and IPC namespaces whose file system is
// an empty, read-only folder and which have no network at all; processes it starts afterwards are
// there too. Call it when everything the process will need from the file system is loaded. False
// when the system does not allow unprivileged namespaces: the process is unchanged then, and the
// lock-down below goes on without them.
bool EnterEmptyNamespaces();

// Prepares the lock-down below once, in a process that forks the children to be locked down: it
// lets them make only the system calls that computing and answering need: reading any
// descriptor they hold, writing only to writableFds (sending to a socket among them included),
// memory (never executable), time, threads, sealing a memory file, ending. Any other call
// (opening a file, a socket, starting a program, signalling any process, itself included) kills
// the process on the spot. False with the reason when the filter cannot be made.
bool PrepareLockDown(std::initializer_list<int> writableFds, QString *failure);

// Forbids the calling process (and threads it starts later) to ever gain privileges, then puts
// the prepared filter in place; a child costs no more than two system calls for it. False with
// the reason when nothing was prepared or the lock could not be put in place: the caller must
// then not go on.
bool LockDownProcess(QString *failure);
