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

// Forbids the calling process (and threads it starts later) to ever gain privileges, then lets it
// make only the system calls that computing and answering need: reading any descriptor it holds,
// writing only to writableFds (sending to a socket among them included), memory (never
// executable), time, threads, sealing a memory file, ending. Any other call (opening a file, a
// socket, starting a program, signalling another process, ...) kills the process on the spot.
// False with the reason when the lock could not be put in place: the caller must then not go on.
bool LockDownProcess(std::initializer_list<int> writableFds, QString *failure);
