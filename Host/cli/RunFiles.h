// The hidden files one render keeps in an output folder until it commits: a lock file that it holds for as long
// as it runs, each frame staged under a name of its own, and each replaced file kept aside while the frames go
// into place. Every name is ".quorvalline-PID-RUN" plus a short ending, so it stays far within the system's name
// length whatever the output's name, and a later render can tell the files of a run that has ended (its lock is
// free, or gone) from those of one that still runs.
#pragma once

#include <string>
#include <sys/types.h>

#include "HostError.h"

namespace cli {

// The folder was removed (by another command that had made it) before the lock was in it.
struct FolderGone : host::HostError {
    using host::HostError::HostError;
};

class RunFiles {
public:
    // Takes a fresh lock in the open folder; throws HostError naming `folderName` when it cannot, FolderGone when
    // the folder is no more.
    RunFiles(int folderFd, const std::string& folderName);
    ~RunFiles();  // removes the lock file
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // Names in the folder, written into `name` (at least kNameSize bytes). Safe in a signal handler.
    static constexpr size_t kNameSize = 64;
    void stagedName(long index, char* name) const;
    void keptAsideName(long index, char* name) const;

    // Records in the lock file that every frame of the run is in place, so that the files it kept aside are
    // no one's only copy any more: a run that ends before it has removed them leaves them to the next.
    void markCommitted() const;
    // Removes the lock file; safe in a signal handler.
    void removeLock() const;

private:
    void nameWith(long index, const char* ending, char* name) const;

    int folderFd_;
    int lockFd_ = -1;
    char runName_[40] = {};   // ".quorvalline-PID-RUN"
    char lockName_[48] = {};  // runName_ + ".lock"
};

// Removes, from the open folder, the hidden files of renders that have ended without cleaning up (killed outright):
// only regular files; those of a run whose lock is a regular file of `owner`'s and free, whoever owns them, or,
// where a run's lock is gone, only the staged files owned by `owner`; never those of a render whose lock is still
// held or is another user's, and never the only copy of a file that a render replaced: a file kept aside goes only
// when its run had put every frame in place, or when it still has another name.
void removeFilesOfEndedRuns(int folderFd, uid_t owner);

}  // namespace cli
