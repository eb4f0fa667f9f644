// The file-system calls of this test program, as the output files make them, with faults put in on request: the
// program ended, a signal raised, a call failed or paused at a chosen step, file systems without second names or
// swaps, a disk that refuses to flush folders, a run's lock that cannot be opened, threads held at a staged file's or
// a lock's creation or as they wait for events (the interrupt thread's wait for signals), and a journal of the calls.
// The calls are this program's own definitions of linkat, renameat, renameat2, unlinkat, openat, fsync and poll,
// which pass through to the system's until a plan is armed.
#pragma once

#include <atomic>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest::faults {

// Steps are the calls that change names: linkat, renameat, renameat2 and unlinkat, counted from 1 once armed.
struct Plan {
    int endAtStep = 0;             // the program ends (_exit(kEnded)) instead of making this step
    int signalAtStep = 0;          // `signal` is sent to this process just before this step
    int signal = 0;
    int failAtStep = 0;            // this step fails with `failure`
    int failure = 0;
    int pauseAtStep = 0;           // before this step: writes a byte to `pausedFd`, then waits for one from `resumeFd`
    int pausedFd = -1;
    int resumeFd = -1;
    bool noSecondNames = false;    // linkat fails with EPERM, as on a file system without hard links
    bool noSwaps = false;          // renameat2 with RENAME_EXCHANGE fails with EINVAL
    int folderFlushFailure = 0;    // fsync of a folder fails with this error
    ino_t failingFolder = 0;       // if set, only that of the folder with this inode
    int lockOpenFailure = 0;       // opening a run's lock file ("*.lock", not creating it) fails with this error
};
constexpr int kEnded = 99;

// In this process, from now on (in a child process: nothing is ever disarmed).
void arm(const Plan& plan);

// Sends `signal` to this process, as another program does: to the process, which any of its threads may take, not
// to the calling thread alone.
void signalThisProcess(int signal);

// A place where a thread can be held: with `hold` set, a thread that comes there notes `waiting` and waits until
// `release` is set; past it, held or not, it notes `passed`.
struct Gate {
    std::atomic<bool> hold{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> release{false};
    std::atomic<bool> passed{false};
};
Gate& stagedFileGate();  // openat, creating a staged file ("*.part"); passed once it is made
Gate& lockFileGate();    // openat, creating a run's lock ("*.lock"); passed once it is made
Gate& eventWaitGate();   // poll, before it waits (the interrupt thread's wait for signals)

// The calls that change names (linkat, renameat, renameat2, unlinkat) and the flushes to disk (fsync), in the order
// they were made once the journal was started.
struct Call {
    std::string call;
    std::string name;  // the name it gives or removes; "" for a flush
    ino_t file = 0;    // the file that takes or loses the name, or that a flush wrote to disk
};
void startJournal();
std::vector<Call> journal();

// Waits politely (the sanitizers deliver signals at such calls) until `done()`. Safe in a signal handler.
void pauseBriefly();
template <typename Done>
void waitUntil(Done done) {
    while (!done()) pauseBriefly();
}

}  // namespace qvtest::faults
