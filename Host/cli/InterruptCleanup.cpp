#include "InterruptCleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kSignals) sigaddset(&signals, signal);
    return signals;
}

// What the interrupt thread and the command share, guarded by the mutex. One per process, made anew in a child
// that installs its own (a forked child has none of its parent's threads), and never destroyed: the thread may take
// a signal while the program exits.
struct Interrupts {
    std::mutex mutex;
    pid_t process = 0;
    int signals = -1;          // the signalfd; read only under the mutex, so that every signal taken is acted on
    sigset_t ignoredAtStart{};  // taken and dropped: a library that puts a handler in their place changes nothing
    Interruptible* target = nullptr;
    bool committing = false;
    bool filesInPlace = false;  // for good: from then on a signal is only noted
    int pending = 0;            // a signal that came during the commit, acted on as it ends
    int noted = 0;              // the first signal that came once the files were in place
    bool noteSaid = false;      // the command has had its last word: a note is said from here on
    bool noteShown = false;
    std::atomic<bool> ending{false};  // the cleanup has begun; the mutex stays locked until the program ends
    Interrupts* parents = nullptr;    // in a forked child, its copy of the parent's: kept, never reused (its
                                      // mutex may have been locked by another thread as the parent forked)
};

std::atomic<Interrupts*> current{new Interrupts};
std::atomic<int> refused{0};

Interrupts& interrupts() { return *current.load(); }

// The line said of a signal that came once the files were in place.
const char* noteLine(int signal) {
    switch (signal) {
        case SIGINT:
            return "interrupted by SIGINT after the files were in place\n";
        case SIGTERM:
            return "interrupted by SIGTERM after the files were in place\n";
        default:
            return "interrupted by SIGHUP after the files were in place\n";
    }
}

std::string noteFor(int signal) {
    if (signal == 0) return "";
    const std::string line = noteLine(signal);
    return line.substr(0, line.size() - 1);
}

// Says the note on standard error, once.
void showNote(Interrupts& state) {
    if (state.noteShown) return;
    state.noteShown = true;
    const char* line = noteLine(state.noted);
    if (::write(2, line, std::strlen(line)) < 0) {
        // No one reads standard error any more.
    }
}

// Ends the program by `signal`: its default action, let through on this thread alone.
[[noreturn]] void endBy(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached
}

// The signals that have come, taken and acted on under the lock by whichever thread holds it: during a commit, the
// first is kept for the commit's end; once the files are in place, it is noted (and said, once the command has had
// its last word); otherwise what the target made is removed and the program ends, the lock kept so that no hold is
// granted meanwhile.
void actOnSignals(Interrupts& state) {
    signalfd_siginfo taken{};
    while (state.signals >= 0 && ::read(state.signals, &taken, sizeof(taken)) == ssize_t(sizeof(taken))) {
        const int signal = int(taken.ssi_signo);
        if (state.pending == 0 && !sigismember(&state.ignoredAtStart, signal)) state.pending = signal;
    }
    if (state.pending == 0 || state.committing) return;
    const int signal = state.pending;
    state.pending = 0;
    if (!state.filesInPlace) {
        state.ending.store(true);
        if (state.target) state.target->removeWhatWasMade();
        endBy(signal);
    }
    if (state.noted == 0) state.noted = signal;
    if (state.noteSaid) showNote(state);
}

// What the program does last as it exits: a signal that came and that the interrupt thread had no time to take is
// taken here, and a noted one is said if the command did not say it. The thread goes on acting on later signals.
void takeLastSignals() {
    static std::atomic<bool> taken{false};  // a forked child may have registered this again
    Interrupts& state = interrupts();
    if (state.process != ::getpid() || taken.exchange(true)) return;
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.noteSaid = true;
    actOnSignals(state);
    if (state.noted != 0) showNote(state);
}

void watch(Interrupts* state) {
    for (;;) {
        pollfd waiting{state->signals, POLLIN, 0};
        if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) return;  // the holds' ends still act on signals
        const std::lock_guard<std::mutex> lock(state->mutex);
        actOnSignals(*state);
    }
}

}  // namespace

void InterruptCleanup::install() {
    Interrupts* const installed = current.load();
    if (installed->process == ::getpid()) return;
    // First: no thread of the program, or of what it loads later, ever runs a handler for these.
    const sigset_t signals = interruptSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd >= 0 && signalFd <= 2) {  // a standard stream's number, closed at the start: left for /dev/null
        const int above = ::fcntl(signalFd, F_DUPFD_CLOEXEC, 3);
        ::close(signalFd);
        signalFd = above;
    }
    if (signalFd < 0) throw std::runtime_error(std::string("cannot take interrupts: ") + std::strerror(errno));
    auto* state = installed->process == 0 ? installed : new Interrupts;
    if (state != installed) state->parents = installed;
    state->process = ::getpid();
    state->signals = signalFd;
    sigemptyset(&state->ignoredAtStart);
    for (const int signal : kSignals) {
        struct sigaction atStart {};
        ::sigaction(signal, nullptr, &atStart);
        if (atStart.sa_handler == SIG_IGN) sigaddset(&state->ignoredAtStart, signal);
    }
    refused.store(0);
    current.store(state);
    std::thread(watch, state).detach();
    static std::once_flag atExit;  // once for a forked child too, which inherits its parent's exit handlers
    std::call_once(atExit, [] { std::atexit(takeLastSignals); });  // after those of what loads later
}

int InterruptCleanup::signalAfterFilesInPlace() {
    Interrupts& state = interrupts();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.noted;
}

std::string InterruptCleanup::lateInterruptNote() {
    Interrupts& state = interrupts();
    const std::lock_guard<std::mutex> lock(state.mutex);
    actOnSignals(state);
    state.noteSaid = true;
    if (state.noted != 0) state.noteShown = true;  // the command says it
    return noteFor(state.noted);
}

int InterruptCleanup::refusedHolds() { return refused.load(); }

InterruptCleanup::Hold::Hold() : lock_(interrupts().mutex, std::defer_lock) {
    // Ending: the cleanup keeps the lock until the program ends, and this thread waits for that.
    if (interrupts().ending.load()) refused.fetch_add(1);
    lock_.lock();
}

InterruptCleanup::Hold::~Hold() { actOnSignals(interrupts()); }

void InterruptCleanup::Hold::protect(Interruptible& target) { interrupts().target = &target; }

void InterruptCleanup::Hold::unprotect(Interruptible& target) {
    if (interrupts().target == &target) interrupts().target = nullptr;
}

void InterruptCleanup::Hold::commitBegins() { interrupts().committing = true; }

void InterruptCleanup::Hold::commitEnds(bool filesInPlace) {
    Interrupts& state = interrupts();
    state.committing = false;
    state.filesInPlace = state.filesInPlace || filesInPlace;
}

}  // namespace cli
