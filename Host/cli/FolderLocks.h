// The output folders' locks, which keep one command's commit into a folder apart from another's: flock on each
// folder, taken in the folders' order (the same in every command) and held for as long as the object lives. A lock
// that another process holds (another command committing into the folder, or any program that locks it) is waited
// for with no time limit; once a command has waited a second, it says on standard error which folder it waits for.
// An interrupt meanwhile ends the command as at any other moment before its commit (InterruptCleanup).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace cli {

struct FolderToLock {
    int fd;
    std::string name;  // as the command was given it
};

class FolderLocks {
public:
    // Throws HostError naming the folder when a lock cannot be taken at all.
    explicit FolderLocks(const std::vector<FolderToLock>& folders);
    ~FolderLocks();
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // How long a command waits for a lock before it says so.
    static constexpr std::chrono::milliseconds kQuietWait{1000};

private:
    std::vector<int> locked_;
};

}  // namespace cli
