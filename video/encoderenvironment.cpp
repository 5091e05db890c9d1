#include "video/encoderenvironment.h"

#include <QtGlobal>

QByteArrayList encoderEnvironment()
{
    if (qEnvironmentVariableIsSet("GLIBC_TUNABLES"))
        return {};
    // Blocks up to 32 MiB (a 4K frame and more) come from the heap, and up to 512 MiB of freed heap
    // stays with the process instead of going back to the system after each frame.
    return {QByteArrayLiteral("GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=536870912")};
}
