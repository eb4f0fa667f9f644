#include "InterruptCleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the interrupt thread and the command share; everything but the pipe is guarded by the mutex. One per
// process, made anew in a child that installs its own (a forked child has none of its parent's threads), and
// never destroyed: the thread may take a signal while the program exits.
struct Interrupts {
    std::mutex mutex;
    pid_t process = 0;
    int signalsIn = -1;  // the pipe's reading end; the handler writes into `signalsOut`
    Interruptible* target = nullptr;
    bool committing = false;
    bool filesInPlace = false;  // for good: from then on a signal is only noted
    int pending = 0;            // a signal that came during the commit, acted on as it ends
    int noted = 0;              // the first signal that came once the files were in place
    bool noteSaid = false;      // the command has had its last word: a note comes from here on
    std::atomic<bool> ending{false};  // the cleanup has begun; the mutex stays locked until the program ends
    Interrupts* parents = nullptr;    // in a forked child, its copy of the parent's: kept, never reused (its
                                      // mutex may have been locked by another thread as the parent forked)
};

std::atomic<Interrupts*> current{new Interrupts};
std::atomic<int> signalsOut{-1};
std::atomic<int> refused{0};
std::atomic<bool> noteShown{false};
// Once the program exits, the handler acts itself: it says the note once the files are in place, or ends the
// program as the signal would have.
enum class Exiting { No, WithFilesInPlace, WithoutFiles };
std::atomic<Exiting> exiting{Exiting::No};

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
void showNote(int signal) {
    if (noteShown.exchange(true)) return;
    const char* line = noteLine(signal);
    if (::write(2, line, std::strlen(line)) < 0) {
        // No one reads standard error any more.
    }
}

void onSignal(int signal) {
    const int saved = errno;
    if (exiting.load() == Exiting::WithoutFiles) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    } else if (exiting.load() == Exiting::WithFilesInPlace) {
        showNote(signal);
    } else {
        const unsigned char byte = static_cast<unsigned char>(signal);
        if (::write(signalsOut.load(), &byte, 1) != 1) {
            // A full pipe holds enough signals: the first is the one that counts.
        }
    }
    errno = saved;
}

// Ends the program by `signal`: its default action, let through on this thread.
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

// The signals that have come, acted on under the lock by whichever thread holds it: during a commit, the first is
// kept for the commit's end; once the files are in place, it is noted (and said, once the command has had its last
// word); otherwise what the target made is removed and the program ends, the lock kept so that no hold is granted
// meanwhile.
void actOnSignals(Interrupts& state) {
    unsigned char byte = 0;
    while (state.signalsIn >= 0 && ::read(state.signalsIn, &byte, 1) == 1) {
        if (state.pending == 0) state.pending = byte;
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
    if (state.noteSaid) showNote(state.noted);
}

// What the program does last as it exits: a signal that came after the command's last word, and that the
// interrupt thread had no time to take, is taken here; the lock is kept, and from now on the handler acts itself.
void takeLastSignals() {
    static std::atomic<bool> taken{false};  // a forked child may have registered this again
    Interrupts& state = interrupts();
    if (state.process != ::getpid() || taken.exchange(true)) return;
    state.mutex.lock();
    // The handler's part first, so that no signal between the two is left in the pipe.
    exiting.store(state.filesInPlace ? Exiting::WithFilesInPlace : Exiting::WithoutFiles);
    actOnSignals(state);
    if (state.noted != 0) showNote(state.noted);
}

void watch(Interrupts* state) {
    for (;;) {
        pollfd waiting{state->signalsIn, POLLIN, 0};
        if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) return;  // the holds' ends still act on signals
        const std::lock_guard<std::mutex> lock(state->mutex);
        actOnSignals(*state);
    }
}

}  // namespace

void InterruptCleanup::install() {
    Interrupts* const installed = current.load();
    if (installed->process == ::getpid()) return;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the interrupt thread");
    auto* state = installed->process == 0 ? installed : new Interrupts;
    if (state != installed) state->parents = installed;
    state->process = ::getpid();
    state->signalsIn = pipe[0];
    signalsOut.store(pipe[1]);
    refused.store(0);
    noteShown.store(false);
    exiting.store(Exiting::No);
    current.store(state);
    std::thread(watch, state).detach();
    static std::once_flag atExit;  // once for a forked child too, which inherits its parent's exit handlers
    std::call_once(atExit, [] { std::atexit(takeLastSignals); });  // after those of what loads later

    // A plug-in's compiler may put a handler of its own in front of this one later; it hands the signal back.
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);  // nohup's SIGHUP stays ignored
    }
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
    if (state.noted != 0) noteShown.store(true);  // the command says it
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
