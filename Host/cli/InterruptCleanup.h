// What a command does when it is interrupted (Ctrl-C, SIGTERM, a closed terminal's SIGHUP). No handler, the
// program's or any library's, ever runs for these signals: they are blocked on every thread from the start of the
// program (threads inherit the block, whoever starts them), and a thread of its own takes them from a signalfd. It,
// or the command's thread as it ends a hold, acts on them under an ordinary mutex, so that the cleanup never runs
// beneath the work it cleans up after. What a signal does depends on where the command is:
//   - before its files are in place: what the command made is removed, and the program ends by the signal;
//   - while its files are being put in place (committing): the signal waits for the commit's end, however long it
//     takes, and then counts as the commit leaves things: files in place, or files taken back (before);
//   - once its files are in place, for good: the signal is only noted; the command goes on to its end and says, last,
//     that the interrupt came after ("interrupted by SIGINT after the files were in place");
//   - exiting: as the program exits, a signal that came meanwhile is acted on once more, and a noted one is said if
//     the command did not; until the process is gone, later signals are acted on as they come.
// Without a protected target, before the files are in place, a signal ends the program as it would have. A signal
// ignored when the program started (nohup's SIGHUP, a background job's SIGINT) stays without effect. A signal sent
// to one thread by its id (tgkill), rather than to the process as kill, Ctrl-C and a terminal's hangup send it, is
// taken only by that thread as it acts on signals (the command's thread, as a hold ends), and counts as having come
// then; one sent to a thread that never acts on them (a library's) stays pending on it for good.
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
    // Blocks SIGINT, SIGTERM and SIGHUP and starts the interrupt thread. Called first, while the calling thread is
    // the process's only one: every thread started later keeps the block. Without a protected target or files in
    // place, a signal ends the program as it would have. Once per process; later calls do nothing.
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
