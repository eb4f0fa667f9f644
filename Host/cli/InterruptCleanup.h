// What a command does when it is interrupted (Ctrl-C, SIGTERM, a closed terminal's SIGHUP): until its files are in
// place, it removes what it has made so far, then ends as the signal ends a program; once they are in place, it
// goes on to its end and says that the interrupt came after. The removal runs inside the signal handler, so the
// work it does must be safe there (removing names it knows already; no allocation, no locks).
#pragma once

#include <string>

namespace cli {

class Interruptible {
public:
    // Safe in a signal handler.
    virtual void removeWhatWasMade() noexcept = 0;

protected:
    ~Interruptible() = default;
};

// While it lives, SIGINT, SIGTERM and SIGHUP remove what the protected target made, then end the program with the
// signal. One at a time. However many of them come, and on whichever threads, the cleanup runs once and the program
// ends.
class InterruptCleanup {
public:
    InterruptCleanup();
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // What an interrupt removes from now on. What makes files makes them under a hold and protects them before the
    // hold ends, so that no interrupt comes between; it unprotects them (if they are still the target) when it goes.
    static void protect(Interruptible& target);
    static void unprotect(Interruptible& target);

    // Called once every file is in place: from then on a signal no longer ends the program, and nothing is removed.
    static void filesInPlace();
    // The signal that came once the files were in place (or while they were being put in place), or 0.
    int signalAfterFilesInPlace() const;
    // What a command says of it: "interrupted by SIGINT after the files were in place", or "".
    std::string lateInterruptNote() const;

    // While one lives, a signal waits: work that must finish or be undone whole (putting files in place, making a
    // file the cleanup must know of) is not cut in half. The signal takes effect when the last one ends. A cleanup
    // waits (a second at most) for holds taken on other threads before it began, and a hold asked for once it has
    // begun never starts: its thread waits for the program's end. Work under a hold waits for nothing a signal
    // handler may hold.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
    // How many threads asked for a hold once the cleanup had begun, and wait for the program's end.
    static int refusedHolds();
};

}  // namespace cli
