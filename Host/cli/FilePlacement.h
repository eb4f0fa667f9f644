// Putting one staged file at its final name in an open folder, so that at every instant the name holds the file
// that was there or the new one, whenever the process ends. A file that is replaced is first kept aside (a second
// name of it, or a copy where the file system has no second names), so that it can be put back; the new file takes
// its owner, group and permission bits (not set-id bits). Only a regular file is ever replaced.
#pragma once

#include <string>
#include <sys/types.h>

namespace cli {

// What putting one file in place did, for taking it back.
struct Placement {
    bool replaced = false;  // a file was there, and is kept aside
    ino_t placed = 0;       // the new file
};

// Puts `staged` (the regular file `stagedInode`, this process's own) at `name`, keeping what was there as
// `aside`. Throws HostError with the reason when it cannot; nothing is changed then.
Placement placeFile(int folderFd, const char* staged, ino_t stagedInode, const char* name, const char* aside);

// Undoes placeFile: the file kept aside goes back to `name`, or a new name is removed again.
void takeBack(int folderFd, const char* name, const char* aside, const Placement& placement) noexcept;

// Why a render does not replace what `name` names in the open folder ("it is a FIFO; only a regular file is
// replaced", or the system's reason it cannot be looked at), or "" when it may: a regular file, or nothing yet. Only
// looks.
std::string refusalToReplace(int folderFd, const std::string& name);

}  // namespace cli
