#pragma once
// What the two sides of a fork server say to each other (forkservice.h, forkserver.h): a job on the
// control socket, and how its child ended on the job's status socket. Private to platform/.

#include <cstdint>

namespace forkwire {

inline constexpr std::uint32_t jobMagic = 0x315a464a;     // "JFZ1"
inline constexpr std::uint32_t statusMagic = 0x315a4653;  // "SFZ1"
// The job's file, the child's end of the data socket, the server's end of the status socket.
inline constexpr int jobDescriptors = 3;
inline constexpr std::uint32_t maxRequestBytes = 4096;

struct Job {
    std::uint32_t magic;
    std::uint32_t requestBytes;  // the request follows
    std::int64_t memoryBytes;
    std::int32_t cpuSeconds;
    std::int32_t reserved;
};

struct Status {
    std::uint32_t magic;
    std::int32_t signalled;  // 0: exited with value, 1: ended by signal value
    std::int32_t value;
    std::int32_t reserved;
};

} // namespace forkwire
