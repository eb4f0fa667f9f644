// What a command does when it is interrupted (Ctrl-C, SIGTERM, a closed terminal's SIGHUP): until its files are in
// place, it removes what it has made so far, then ends as the signal ends a program; once they are in place, it
// goes on to its end and says that the interrupt came after. A signal that comes while the files are being put in
// place waits for that to end, however long it takes. The signal handler does nothing but pass the signal on
// through a pipe; a thread of its own, or the command's thread as it ends a hold, acts on it under an ordinary
// mutex, so that the cleanup never runs beneath the work it cleans up after.
#pragma once

#include <mutex>
#include <string>

namespace cli {

class Interruptible {
public:
    // Called under the interrupt lock (a hold, below), on whichever thread acts on the signal.
    virtual void removeWhatWasMade() noexcept = 0;

protected:
    ~Interruptible() = default;
};

class InterruptCleanup {
public:
    // From now until the process ends, SIGINT, SIGTERM and SIGHUP (unless ignored, as under nohup) go to the
    // interrupt thread. Without a protected target or files in place, a signal ends the program as it would have.
    // Once per process; later calls do nothing.
    static void install();

    // The signal that came once the files were in place, or while they were being put in place; 0 if none.
    static int signalAfterFilesInPlace();
    // What a command says last of such a signal: "interrupted by SIGINT after the files were in place", or "".
    // A signal that comes later still is said by the interrupt thread itself.
    static std::string lateInterruptNote();

    // The interrupt thread's lock: while one lives, a signal waits, so that work which must finish or be undone
    // whole (making a file the cleanup must know of, taking files back) is not cut in half. Once the cleanup has
    // begun, a hold is never granted: its thread waits for the program's end. Work under a hold is short and
    // waits for nothing a signal may hold.
    class Hold {
    public:
        Hold();
        // Acts on the signals that came meanwhile: the hold's own thread may so end the program.
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // What an interrupt removes from now on, until unprotected (if it is still the target).
        void protect(Interruptible& target);
        void unprotect(Interruptible& target);
        // From now on a signal waits until the commit has ended: with every file in place (a signal then is only
        // ever noted, until the process ends), or with every file taken back (a signal that came meanwhile then
        // ends the program as this hold ends).
        void commitBegins();
        void commitEnds(bool filesInPlace);

    private:
        std::unique_lock<std::mutex> lock_;
    };
    // How many threads asked for a hold once the cleanup had begun, and wait for the program's end.
    static int refusedHolds();
};

}  // namespace cli
