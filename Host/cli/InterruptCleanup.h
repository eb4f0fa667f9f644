// What a render does when it is interrupted (Ctrl-C, SIGTERM, a closed terminal's SIGHUP): it removes what it has
// made so far, then ends as the signal ends a program. The removal runs inside the signal handler, so the work it
// does must be safe there (removing names it knows already; no allocation, no locks).
#pragma once

namespace cli {

class Interruptible {
public:
    // Safe in a signal handler.
    virtual void removeWhatWasMade() noexcept = 0;

protected:
    ~Interruptible() = default;
};

// While it lives, SIGINT, SIGTERM and SIGHUP remove what `target` made, then end the program with the signal.
// One at a time.
class InterruptCleanup {
public:
    explicit InterruptCleanup(Interruptible& target);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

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
};

}  // namespace cli
