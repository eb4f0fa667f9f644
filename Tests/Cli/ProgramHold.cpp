// Preloaded (LD_PRELOAD) into the quorvalline program by its tests: holds the program at a chosen point until the
// test lets it go. QV_HOLD is "POINT,HELD,GO": two descriptors that the program inherits, and the point:
//   - "exit": as the program exits, once every exit handler of its own has run, before the process is gone;
//   - "plug-in load": as it first loads the plug-in's module, once a command has made its output files.
// There it writes a byte to HELD, then waits for a byte from GO, or for its end to be closed. Without the variable it
// does nothing. The programs it starts (compilers) are not held: they inherit neither the variable, nor the
// descriptors, nor this library (LD_PRELOAD, which names this library alone).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int held = -1;
int go = -1;
std::atomic<bool> holdAtPluginLoad{false};

void hold() {
    char byte = 'h';
    if (::write(held, &byte, 1) == 1 && ::read(go, &byte, 1) < 0) {
        // The test has gone: go on all the same.
    }
}

// Registered before the program's own code runs, the exit handler runs after every one that the program registers.
__attribute__((constructor)) void armHold() {
    const char* chosen = std::getenv("QV_HOLD");
    char point[32] = {};
    if (!chosen || std::sscanf(chosen, "%31[^,],%d,%d", point, &held, &go) != 3) return;
    ::unsetenv("QV_HOLD");
    ::unsetenv("LD_PRELOAD");
    ::fcntl(held, F_SETFD, FD_CLOEXEC);
    ::fcntl(go, F_SETFD, FD_CLOEXEC);
    if (std::strcmp(point, "exit") == 0) std::atexit(hold);
    if (std::strcmp(point, "plug-in load") == 0) holdAtPluginLoad.store(true);
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) {
    static const auto real = reinterpret_cast<void* (*)(const char*, int)>(::dlsym(RTLD_NEXT, "dlopen"));
    if (file && std::strstr(file, "Quorvalline") && holdAtPluginLoad.exchange(false)) hold();
    return real(file, mode);
}
