/*
 * Replaces linkat, renameat, renameat2, unlinkat, openat, fsync and poll with definitions that
 * find the system's own through dlsym(RTLD_NEXT) and pass through to it once the armed plan's
 * faults are applied. After arm(), beforeStep counts each name-changing call as a step and may end
 * the process, raise a signal, pause on two pipes or fail that step. openat holds a creating
 * thread at the gate its name's ending picks, poll holds at the event gate, and fsync may refuse
 * folders. Once startJournal has run, name changes and flushes are appended under a mutex.
 */
#include "FileCallFaults.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvtest::faults {
namespace {

Plan plan;
// arm() stores this after `plan` and readers load it before reading `plan`, so a thread that sees
// it set sees the whole plan.
std::atomic<bool> armed{false};
std::atomic<int> steps{0};
Gate stagedGate, lockGate, eventGate;
std::atomic<bool> journaling{false};
std::mutex journalMutex;
std::vector<Call> calls;

void note(const char* call, const char* name, ino_t file) {
    const std::lock_guard<std::mutex> lock(journalMutex);
    calls.push_back({call, name, file});
}

// Notes a call that gives or removes a name, with the file that `fd` and `name` name now.
void noteNamed(const char* call, int fd, const char* file, const char* name) {
    // Checked first, so nothing is stat-ed until the journal starts.
    if (!journaling.load()) return;
    struct stat status {};
    // Stat-ed before the real call, so unlinkat records the file about to lose its name; a name
    // that does not exist records inode 0.
    note(call, name, ::fstatat(fd, file, &status, AT_SYMLINK_NOFOLLOW) == 0 ? status.st_ino : 0);
}

template <typename Function>
Function systemCall(const char* name) {
    // RTLD_NEXT skips this object's definition and finds the next one, the system's; each caller
    // caches it in a function-local static.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// What happens before a step; false with errno set when the step is to fail.
bool beforeStep() {
    if (!armed.load()) return true;
    // fetch_add returns the old count, so the first step after arm() is 1, and a plan field left
    // at 0 never matches.
    const int step = steps.fetch_add(1) + 1;
    if (step == plan.endAtStep) ::_exit(kEnded);
    if (step == plan.signalAtStep) signalThisProcess(plan.signal);
    if (step == plan.pauseAtStep) {
        char byte = 'p';
        // If either pipe end fails, the process ends with kEnded + 1 (100) rather than going on
        // unpaused.
        if (::write(plan.pausedFd, &byte, 1) != 1 || ::read(plan.resumeFd, &byte, 1) != 1) ::_exit(kEnded + 1);
    }
    if (step == plan.failAtStep) {
        errno = plan.failure;
        return false;
    }
    return true;
}

bool endsWith(const char* name, const char* ending) {
    const size_t length = std::strlen(name), endingLength = std::strlen(ending);
    // Strictly longer: ".part" alone does not match, while "f.part" (6 > 5) does.
    return length > endingLength && std::strcmp(name + length - endingLength, ending) == 0;
}

void holdAt(Gate& gate) {
    if (!gate.hold.load()) return;
    // Set before spinning, so the test can see that the thread has arrived.
    gate.waiting.store(true);
    waitUntil([&gate] { return gate.release.load(); });
}

// The gate that a file of this name passes as it is created, if any.
Gate* gateFor(const char* name) {
    if (endsWith(name, ".part")) return &stagedGate;
    if (endsWith(name, ".lock")) return &lockGate;
    return nullptr;
}

}  // namespace

void arm(const Plan& chosen) {
    plan = chosen;
    // Reset on every arm, so steps count from the latest arm.
    steps.store(0);
    armed.store(true);
}

void signalThisProcess(int signal) { ::kill(::getpid(), signal); }

Gate& stagedFileGate() { return stagedGate; }
Gate& lockFileGate() { return lockGate; }
Gate& eventWaitGate() { return eventGate; }

void startJournal() {
    const std::lock_guard<std::mutex> lock(journalMutex);
    calls.clear();
    journaling.store(true);
}

std::vector<Call> journal() {
    const std::lock_guard<std::mutex> lock(journalMutex);
    return calls;
}

void pauseBriefly() {
    // 100'000 ns, a tenth of a millisecond.
    const timespec moment{0, 100'000};
    ::nanosleep(&moment, nullptr);
}

}  // namespace qvtest::faults

using namespace qvtest::faults;

extern "C" {

int linkat(int fromFd, const char* from, int toFd, const char* to, int flags) {
    static const auto real = systemCall<int (*)(int, const char*, int, const char*, int)>("linkat");
    // Noted before the faults, so a step that fails or ends the program still appears in the
    // journal.
    noteNamed("linkat", fromFd, from, to);
    if (!beforeStep()) return -1;
    // Checked after beforeStep, so the refused call still counts as a step.
    if (armed.load() && plan.noSecondNames) {
        errno = EPERM;
        return -1;
    }
    return real(fromFd, from, toFd, to, flags);
}

int renameat(int fromFd, const char* from, int toFd, const char* to) {
    static const auto real = systemCall<int (*)(int, const char*, int, const char*)>("renameat");
    noteNamed("renameat", fromFd, from, to);
    if (!beforeStep()) return -1;
    return real(fromFd, from, toFd, to);
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
    static const auto real = systemCall<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    noteNamed("renameat2", fromFd, from, to);
    if (!beforeStep()) return -1;
    // Only exchanges are refused; other renameat2 flags pass.
    if (armed.load() && plan.noSwaps && (flags & RENAME_EXCHANGE)) {
        errno = EINVAL;
        return -1;
    }
    return real(fromFd, from, toFd, to, flags);
}

int unlinkat(int fd, const char* name, int flags) {
    static const auto real = systemCall<int (*)(int, const char*, int)>("unlinkat");
    noteNamed("unlinkat", fd, name, name);
    if (!beforeStep()) return -1;
    return real(fd, name, flags);
}

int openat(int fd, const char* name, int flags, ...) {
    static const auto real = systemCall<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    // The mode argument is present only with these flags; it is read as int because variadic
    // arguments promote mode_t.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    // Only opening an existing lock (no O_CREAT) fails; creating one passes.
    if (armed.load() && plan.lockOpenFailure != 0 && !(flags & O_CREAT) && endsWith(name, ".lock")) {
        errno = plan.lockOpenFailure;
        return -1;
    }
    Gate* const gate = (flags & O_CREAT) ? gateFor(name) : nullptr;
    if (gate) holdAt(*gate);
    const int opened = real(fd, name, flags, mode);
    // `passed` is set only when the file was made; a failed open leaves it false.
    if (gate && opened >= 0) gate->passed.store(true);
    return opened;
}

int fsync(int fd) {
    static const auto real = systemCall<int (*)(int)>("fsync");
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    if (journaling.load() && known) note("fsync", "", status.st_ino);
    // A failing fstat means no journal entry and no refusal; failingFolder 0 refuses every folder.
    const bool refused = armed.load() && plan.folderFlushFailure != 0 && known && S_ISDIR(status.st_mode) &&
                         (plan.failingFolder == 0 || plan.failingFolder == status.st_ino);
    if (refused) {
        errno = plan.folderFlushFailure;
        return -1;
    }
    return real(fd);
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static const auto real = systemCall<int (*)(struct pollfd*, nfds_t, int)>("poll");
    // Every poll call passes this gate, from whichever thread.
    holdAt(eventGate);
    eventGate.passed.store(true);
    return real(fds, count, timeout);
}

}  // extern "C"
