/*
 * Makes an output folder and each missing folder above it, records every folder this command made
 * in a MadeFolders, and opens the result as a directory descriptor. makeMissing walks up from the
 * folder to the first one that exists, then makes the missing ones outermost first. A folder that
 * another command made in the meantime counts as already there. open repeats the make-and-open
 * step up to kAttempts times, because another command may remove a folder between its making and
 * the open.
 */
#include "OutputFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "HostError.h"
#include "ShownText.h"

namespace cli {
namespace fs = std::filesystem;
namespace {

// Makes what is missing of `folder`, outermost first, noting each folder made.
void makeMissing(const std::string& folder, MadeFolders& made) {
    std::vector<fs::path> missing;  // outermost last
    // The walk stops at the first folder that exists or at a root, whose parent is itself. For a
    // relative name such as "a/b" it ends after "a", whose parent is empty.
    for (fs::path f = folder; !f.empty(); f = f.parent_path()) {
        struct stat status {};
        if (::stat(f.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                // The folder itself is reported just as "not a folder", because open's catch adds
                // its name; a folder above it is named here.
                throw host::HostError(f == folder ? "not a folder" : host::quoted(f.string()) + " is not a folder");
            }
            break;
        }
        // Any failure other than "no such file" stops the walk, for example a folder that cannot
        // be searched.
        if (errno != ENOENT) throw host::HostError(std::strerror(errno));
        missing.push_back(f);
        if (f == f.parent_path()) break;
    }
    for (auto f = missing.rbegin(); f != missing.rend(); ++f) {
        // The mode 0777 is narrowed by the process umask.
        if (::mkdir(f->c_str(), 0777) == 0) {
            made.add(f->string());
            continue;
        }
        // errno is saved because the stat below may overwrite it.
        const int error = errno;
        struct stat status {};
        // A folder another command made is not noted in `made`, so removeAll never removes it.
        if (error == EEXIST && ::stat(f->c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;  // made by another
        throw host::HostError(std::strerror(error));
    }
}

}  // namespace

void MadeFolders::removeAll() const noexcept {
    // rmdir's result is ignored, so a folder that has gained files stays. Having made "a" then
    // "a/b", this removes "a/b" before "a".
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) ::rmdir(folder->c_str());
}

std::vector<std::string> MadeFolders::parents() const {
    std::vector<std::string> parents;
    for (const std::string& folder : made_) {
        const fs::path parent = fs::path(folder).parent_path();
        // For example, a made "out" gives "." and a made "out/sub" gives "out".
        parents.push_back(parent.empty() ? "." : parent.string());
    }
    return parents;
}

OutputFolder::OutputFolder(const std::string& folder, MadeFolders& made) : name_(folder) { open(made); }

OutputFolder::~OutputFolder() { ::close(fd_); }

void OutputFolder::reopen(MadeFolders& made) {
    ::close(fd_);
    // Set to -1 because open keeps trying only while fd_ is negative.
    fd_ = -1;
    open(made);
}

void OutputFolder::open(MadeFolders& made) {
    try {
        // Another command may remove a folder it made, and this one found, before this one opens it.
        for (int attempt = 0; attempt < kAttempts && fd_ < 0; ++attempt) {
            makeMissing(name_, made);
            fd_ = ::open(name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // ENOENT means the folder vanished after it was made, so the next attempt makes it
            // again; any other error stops the retries.
            if (fd_ < 0 && errno != ENOENT) break;
        }
        // ENOTDIR here means some part of the name is a file.
        if (fd_ < 0) throw host::HostError(errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    } catch (const host::HostError& e) {
        // Every failure, whether from makeMissing or from open, comes out as "cannot write into"
        // followed by the quoted folder name and the cause.
        throw host::HostError("cannot write into " + host::quoted(name_) + ": " + e.what());
    }
}

}  // namespace cli
