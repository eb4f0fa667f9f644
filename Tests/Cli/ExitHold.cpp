// Preloaded (LD_PRELOAD) into the quorvalline program by its tests: holds the program as it exits, once every exit
// handler of its own has run and before the process is gone, until the test lets it go. QV_EXIT_HOLD names two
// descriptors that the program inherits, "HELD,GO": at the exit it writes a byte to HELD, then waits for a byte from
// GO. Without the variable it does nothing. The programs it starts (compilers) are not held: they inherit neither the
// variable nor the descriptors.
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

namespace {

int held = -1;
int go = -1;

void holdAtExit() {
    char byte = 'h';
    if (::write(held, &byte, 1) == 1 && ::read(go, &byte, 1) != 1) {
        // The test has gone: exit all the same.
    }
}

// Registered before the program's own code runs, the handler runs after every one that the program registers.
__attribute__((constructor)) void armExitHold() {
    const char* descriptors = std::getenv("QV_EXIT_HOLD");
    if (!descriptors || std::sscanf(descriptors, "%d,%d", &held, &go) != 2) return;
    ::unsetenv("QV_EXIT_HOLD");
    ::fcntl(held, F_SETFD, FD_CLOEXEC);
    ::fcntl(go, F_SETFD, FD_CLOEXEC);
    std::atexit(holdAtExit);
}

}  // namespace
