// A stand-in for zentrova-metafile-helper that reads its input and then dies of a memory fault,
// as a metafile library might on a crafted file.

#include <csignal>
#include <cstdio>

int main()
{
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    // Under AddressSanitizer a handler of its own would turn the fault into an exit status.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    return 0;
}
