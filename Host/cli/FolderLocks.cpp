/*
 * Takes an exclusive flock on each output folder, in the order given, and holds the locks until
 * the FolderLocks object is destroyed. Each lock is first tried without blocking. When another
 * holder has it, a WaitNotice thread prints a message after kQuietWait while a blocking flock
 * waits; the notice is cancelled as soon as the lock is taken. When any folder fails, the locks
 * already taken are released before the error propagates.
 */
#include "FolderLocks.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/file.h>
#include <thread>

#include "HostError.h"
#include "ShownText.h"

namespace cli {
namespace {

// Says `line` on standard error once `delay` has passed, unless the wait it tells of has ended by then.
class WaitNotice {
public:
    WaitNotice(std::string line, std::chrono::milliseconds delay)
        : line_(std::move(line)), thread_([this, delay] { sayAfter(delay); }) {}
    ~WaitNotice() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Set under the lock so the waiting thread's predicate sees it; the join then makes
            // sure no line is printed after the wait has ended.
            over_ = true;
        }
        over_changed_.notify_one();
        thread_.join();
    }
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

private:
    void sayAfter(std::chrono::milliseconds delay) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate form absorbs spurious wakeups; it returns true only when the wait ended
        // before the delay ran out.
        if (over_changed_.wait_for(lock, delay, [this] { return over_; })) return;
        // Unlocked before printing so the destructor can take the lock without waiting on the
        // write.
        lock.unlock();
        std::fputs(line_.c_str(), stderr);
    }

    const std::string line_;
    std::mutex mutex_;
    std::condition_variable over_changed_;
    bool over_ = false;
    std::thread thread_;
};

// Takes the folder's lock, waiting for as long as another holds it; returns 0, or the error that refused it.
int lockFolder(const FolderToLock& folder) {
    if (::flock(folder.fd, LOCK_EX | LOCK_NB) == 0) return 0;
    // EWOULDBLOCK means another holder has the lock; any other error is returned at once, with no
    // waiting.
    if (errno != EWOULDBLOCK) return errno;
    const WaitNotice notice("waiting for another command to finish with the folder " + host::quoted(folder.name) + "\n",
                            FolderLocks::kQuietWait);
    while (::flock(folder.fd, LOCK_EX) != 0) {
        // A wait interrupted by a signal is started again.
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

FolderLocks::FolderLocks(const std::vector<FolderToLock>& folders) {
    try {
        for (const FolderToLock& folder : folders) {
            if (const int error = lockFolder(folder); error != 0) {
                throw host::HostError("cannot write into " + host::quoted(folder.name) + ": " + std::strerror(error));
            }
            locked_.push_back(folder.fd);
        }
    } catch (...) {
        // A throwing constructor gets no destructor call, so the locks taken so far are released
        // here.
        for (const int fd : locked_) ::flock(fd, LOCK_UN);
        throw;
    }
}

FolderLocks::~FolderLocks() {
    for (const int fd : locked_) ::flock(fd, LOCK_UN);
}

}  // namespace cli
