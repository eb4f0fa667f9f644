#include "FileCallFaults.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace qvtest::faults {
namespace {

Plan plan;
std::atomic<bool> armed{false};
std::atomic<int> steps{0};
StagedFileGate gate;

template <typename Function>
Function systemCall(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// What happens before a step; false with errno set when the step is to fail.
bool beforeStep() {
    if (!armed.load()) return true;
    const int step = steps.fetch_add(1) + 1;
    if (step == plan.endAtStep) ::_exit(kEnded);
    if (step == plan.signalAtStep) ::raise(plan.signal);
    if (step == plan.pauseAtStep) {
        char byte = 'p';
        if (::write(plan.pausedFd, &byte, 1) != 1 || ::read(plan.resumeFd, &byte, 1) != 1) ::_exit(kEnded + 1);
    }
    if (step == plan.failAtStep) {
        errno = plan.failure;
        return false;
    }
    return true;
}

bool isStagedFile(const char* name) {
    const size_t length = std::strlen(name);
    return length > 5 && std::strcmp(name + length - 5, ".part") == 0;
}

}  // namespace

void arm(const Plan& chosen) {
    plan = chosen;
    steps.store(0);
    armed.store(true);
}

StagedFileGate& stagedFileGate() { return gate; }

void pauseBriefly() {
    const timespec moment{0, 100'000};
    ::nanosleep(&moment, nullptr);
}

}  // namespace qvtest::faults

using namespace qvtest::faults;

extern "C" {

int linkat(int fromFd, const char* from, int toFd, const char* to, int flags) {
    static const auto real = systemCall<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (!beforeStep()) return -1;
    if (armed.load() && plan.noSecondNames) {
        errno = EPERM;
        return -1;
    }
    return real(fromFd, from, toFd, to, flags);
}

int renameat(int fromFd, const char* from, int toFd, const char* to) {
    static const auto real = systemCall<int (*)(int, const char*, int, const char*)>("renameat");
    if (!beforeStep()) return -1;
    return real(fromFd, from, toFd, to);
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
    static const auto real = systemCall<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (!beforeStep()) return -1;
    if (armed.load() && plan.noSwaps && (flags & RENAME_EXCHANGE)) {
        errno = EINVAL;
        return -1;
    }
    return real(fromFd, from, toFd, to, flags);
}

int unlinkat(int fd, const char* name, int flags) {
    static const auto real = systemCall<int (*)(int, const char*, int)>("unlinkat");
    if (!beforeStep()) return -1;
    return real(fd, name, flags);
}

int openat(int fd, const char* name, int flags, ...) {
    static const auto real = systemCall<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    const bool staging = (flags & O_CREAT) && isStagedFile(name);
    if (staging && gate.hold.load()) {
        gate.waiting.store(true);
        waitUntil([] { return gate.release.load(); });
    }
    const int opened = real(fd, name, flags, mode);
    if (staging && opened >= 0) gate.created.store(true);
    return opened;
}

}  // extern "C"
