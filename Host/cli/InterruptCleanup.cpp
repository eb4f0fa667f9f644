#include "InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> installed{false};
std::atomic<Interruptible*> target{nullptr};
std::atomic<int> holds{0};
std::atomic<int> pending{0};
std::atomic<int> cleanup{0};  // 0: not begun, 1: under way, 2: done
std::atomic<bool> placed{false};
std::atomic<int> signalAfterPlacing{0};
std::atomic<int> refused{0};
struct sigaction previous[sizeof(kSignals) / sizeof(kSignals[0])];

sigset_t interruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) sigaddset(&set, signal);
    return set;
}

// Ends the program by `signal`, which this thread blocks: the default action, raised and let through.
[[noreturn]] void endBy(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::_exit(128 + signal);  // not reached: the signal ends the program as it is let through
}

// Once the files are in place, notes the signal and returns. Before, removes what the target made (once, whichever
// thread gets here first; the others wait for it), then ends the program as the signal would have. Holds taken on
// other threads before the cleanup began end first (a moment's work each; the wait is bounded all the same), so
// that what they make is removed too; none is taken after. The interrupt signals stay blocked on this thread
// meanwhile, so that a second one cannot enter here again beneath the first and wait for it forever.
void endWith(int signal) {
    const sigset_t interrupts = interruptSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    if (placed.load()) {
        int none = 0;
        signalAfterPlacing.compare_exchange_strong(none, signal);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    int notBegun = 0;
    if (cleanup.compare_exchange_strong(notBegun, 1)) {
        const timespec moment{0, 1'000'000};
        for (int waited = 0; holds.load() != 0 && waited < 1000; ++waited) ::nanosleep(&moment, nullptr);
        if (Interruptible* made = target.load()) made->removeWhatWasMade();
        cleanup.store(2);
    } else {
        const timespec pause{0, 10'000'000};
        while (cleanup.load() != 2) ::nanosleep(&pause, nullptr);
    }
    endBy(signal);
}

void onSignal(int signal) {
    if (holds.load() == 0) return endWith(signal);
    // Left for the last hold to end; if it ended meanwhile, whichever of the two takes the signal first ends.
    pending.store(signal);
    if (holds.load() == 0 && pending.exchange(0) != 0) endWith(signal);
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
    bool none = false;
    if (!installed.compare_exchange_strong(none, true)) throw std::logic_error("one interrupt cleanup at a time");
    cleanup.store(0);
    pending.store(0);
    placed.store(false);
    signalAfterPlacing.store(0);
    refused.store(0);
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    action.sa_mask = interruptSignals();  // one handler at a time on a thread
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);  // nohup's SIGHUP stays ignored
    }
}

InterruptCleanup::~InterruptCleanup() {
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
    installed.store(false);
}

void InterruptCleanup::protect(Interruptible& made) { target.store(&made); }

void InterruptCleanup::unprotect(Interruptible& made) {
    Interruptible* protectedNow = &made;
    target.compare_exchange_strong(protectedNow, nullptr);
}

void InterruptCleanup::filesInPlace() { placed.store(true); }

int InterruptCleanup::signalAfterFilesInPlace() const { return signalAfterPlacing.load(); }

std::string InterruptCleanup::lateInterruptNote() const {
    const int signal = signalAfterFilesInPlace();
    if (signal == 0) return "";
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    return std::string("interrupted by ") + name + " after the files were in place";
}

int InterruptCleanup::refusedHolds() { return refused.load(); }

InterruptCleanup::Hold::Hold() {
    holds.fetch_add(1);
    if (cleanup.load() != 0) {
        // The program is ending by a signal and removing what it made: nothing more is made; it ends meanwhile.
        holds.fetch_sub(1);
        refused.fetch_add(1);
        for (;;) ::pause();
    }
}

InterruptCleanup::Hold::~Hold() {
    if (holds.fetch_sub(1) == 1) {
        if (const int signal = pending.exchange(0)) endWith(signal);
    }
}

}  // namespace cli
