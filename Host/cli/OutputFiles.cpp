#include "OutputFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "FilePlacement.h"
#include "FolderLocks.h"
#include "HostError.h"
#include "Render/ImageFiles.h"
#include "ShownText.h"

namespace cli {
namespace fs = std::filesystem;
namespace {

std::string folderOf(const std::string& name) {
    const fs::path path(name);
    return path.has_parent_path() ? path.parent_path().string() : ".";
}

// Writes the frame into the new file `fd` (closed in any case) and flushes it to disk, so that a name given to it
// holds the whole frame even after a crash; returns the file's inode. Throws HostError with the reason.
ino_t writeStaged(int fd, const host::PixelRows& pixels, int pngDepth) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw host::HostError(std::strerror(error));
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        throw host::HostError(std::strerror(error));
    }
    try {
        host::writePng(pixels, pngDepth, file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    int error = std::fflush(file) == 0 && ::fsync(fd) == 0 ? 0 : errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error != 0) throw host::HostError(std::strerror(error));
    return status.st_ino;
}

}  // namespace

OutputFiles::OutputFiles(const std::vector<OutputSequence>& outputs) {
    // An interrupt while the folders and the lock are made waits until they are protected, or gone again.
    InterruptCleanup::Hold hold;
    try {
        for (const OutputSequence& output : outputs) {
            const FramePattern pattern(output.pattern);
            Folder& folder = folderNamed(folderOf(pattern.name(output.firstFrame)));
            outputs_.push_back({pattern, output.firstFrame, output.frameCount, fileCount_, &folder});
            fileCount_ += output.frameCount;
        }
        staged_.resize(size_t(fileCount_));
        checkFinalNames();  // before anything is written
        for (const auto& folder : folders_) {
            takeLock(*folder);
            removeFilesOfEndedRuns(folder->folder.fd(), ::geteuid());
            lockOrder_.push_back(folder.get());
        }
        std::sort(lockOrder_.begin(), lockOrder_.end(), [](const Folder* a, const Folder* b) {
            return std::tie(a->device, a->inode) < std::tie(b->device, b->inode);
        });
        hold.protect(*this);
    } catch (...) {
        removeLocksAndFolders();
        throw;
    }
}

OutputFiles::~OutputFiles() {
    InterruptCleanup::Hold hold;
    if (!committed_) removeWhatWasMade();
    hold.unprotect(*this);
}

// The folder, opened (and made) once however many outputs are in it, under whatever names.
OutputFiles::Folder& OutputFiles::folderNamed(const std::string& name) {
    auto folder = std::make_unique<Folder>(name, made_);
    struct stat status {};
    if (::fstat(folder->folder.fd(), &status) != 0) {
        throw host::HostError("cannot write into " + host::quoted(name) + ": " + std::strerror(errno));
    }
    for (const auto& known : folders_) {
        if (known->device == status.st_dev && known->inode == status.st_ino) return *known;
    }
    folder->device = status.st_dev;
    folder->inode = status.st_ino;
    return *folders_.emplace_back(std::move(folder));
}

// The run's lock in the folder: once it is there, another command that made the folder no longer removes it.
// Until then it may, and the folder is made again.
void OutputFiles::takeLock(Folder& folder) {
    for (int attempt = 1;; ++attempt) {
        try {
            folder.run.emplace(folder.folder.fd(), folder.folder.name());
            break;
        } catch (const FolderGone&) {
            if (attempt == OutputFolder::kAttempts) throw;
            folder.folder.reopen(made_);
        }
    }
    struct stat status {};
    if (::fstat(folder.folder.fd(), &status) == 0) {
        folder.device = status.st_dev;
        folder.inode = status.st_ino;
    }
}

void OutputFiles::removeLocksAndFolders() noexcept {
    for (const auto& folder : folders_) {
        if (folder->run) folder->run->removeLock();
    }
    made_.removeAll();
}

void OutputFiles::removeWhatWasMade() noexcept {
    char name[RunFiles::kNameSize];
    const long end = stagedEnd_.load();
    for (long index = 0; index < end; ++index) {
        const Folder& folder = *outputOf(index).folder;
        folder.run->stagedName(index, name);
        ::unlinkat(folder.folder.fd(), name, 0);
    }
    removeLocksAndFolders();
}

const OutputFiles::Output& OutputFiles::outputOf(long index) const {
    for (const Output& output : outputs_) {
        if (index < output.firstIndex + output.frameCount) return output;
    }
    return outputs_.back();
}

std::string OutputFiles::finalName(long index) const {
    const Output& output = outputOf(index);
    return output.pattern.name(output.firstFrame + index - output.firstIndex);
}

std::string OutputFiles::baseName(long index) const { return fs::path(finalName(index)).filename().string(); }

void OutputFiles::checkFinalNames() const {
    for (long index = 0; index < fileCount_; ++index) {
        const std::string refused = refusalToReplace(outputOf(index).folder->folder.fd(), baseName(index));
        if (!refused.empty()) throw host::HostError("cannot write " + host::quoted(finalName(index)) + ": " + refused);
    }
}

void OutputFiles::stage(long index, const host::PixelRows& pixels, int pngDepth) {
    if (index < 0 || index >= fileCount_) throw std::out_of_range("no file " + std::to_string(index) + " to stage");
    const std::string final = finalName(index);
    const Folder& folder = *outputOf(index).folder;
    char name[RunFiles::kNameSize];
    folder.run->stagedName(index, name);
    // The lock is taken only under a hold, and nothing under it waits for anything but the lock: an interrupt's
    // cleanup on another thread finds each file counted and made, or never made, and never waits for a hold that
    // waits for it.
    int fd = -1, openError = 0;
    bool stagedAlready = false;
    {
        const InterruptCleanup::Hold hold;
        const std::lock_guard<std::mutex> lock(mutex_);
        stagedAlready = staged_[size_t(index)].stage != Stage::None;
        if (!stagedAlready) {
            // Counted before the file exists, so that an interrupt removes it whenever it exists.
            if (stagedEnd_.load() < index + 1) stagedEnd_.store(index + 1);
            fd = ::openat(folder.folder.fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            openError = errno;
            if (fd >= 0) staged_[size_t(index)].stage = Stage::Writing;
        }
    }
    if (stagedAlready) throw std::logic_error("file " + std::to_string(index) + " is staged already");
    if (fd < 0) throw host::HostError("cannot write " + host::quoted(final) + ": " + std::strerror(openError));
    const auto markAs = [&](Stage stage, ino_t inode) {
        const InterruptCleanup::Hold hold;
        const std::lock_guard<std::mutex> lock(mutex_);
        staged_[size_t(index)] = {stage, inode};
    };
    ino_t inode = 0;
    try {
        inode = writeStaged(fd, pixels, pngDepth);
    } catch (const std::exception& e) {
        ::unlinkat(folder.folder.fd(), name, 0);
        markAs(Stage::None, 0);
        if (dynamic_cast<const host::HostError*>(&e)) {
            throw host::HostError("cannot write " + host::quoted(final) + ": " + e.what());
        }
        throw;
    }
    markAs(Stage::Staged, inode);
}

void OutputFiles::commit() {
    std::vector<FolderToLock> folders;
    for (const Folder* folder : lockOrder_) folders.push_back({folder->folder.fd(), folder->folder.name()});
    // Taken before the commit begins: a signal while another command commits ends this one as at any other time.
    const FolderLocks locks(folders);
    {
        InterruptCleanup::Hold hold;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (long index = 0; index < fileCount_; ++index) {
            if (staged_[size_t(index)].stage != Stage::Staged) {
                throw std::logic_error("file " + std::to_string(index) + " was never staged");
            }
        }
        hold.commitBegins();
    }
    std::vector<Placement> placed;
    try {
        checkFinalNames();
        placed = putInPlace();
    } catch (...) {
        InterruptCleanup::Hold hold;
        hold.commitEnds(false);
        throw;
    }
    const std::string unflushed = flushFolders();
    for (const auto& folder : folders_) folder->run->markCommitted();
    {
        InterruptCleanup::Hold hold;
        committed_ = true;
        hold.commitEnds(true);
    }

    char aside[RunFiles::kNameSize];
    for (long index = 0; index < fileCount_; ++index) {
        if (!placed[size_t(index)].replaced) continue;
        const Folder& folder = *outputOf(index).folder;
        folder.run->keptAsideName(index, aside);
        ::unlinkat(folder.folder.fd(), aside, 0);
    }
    for (const auto& folder : folders_) folder->run->removeLock();
    if (!unflushed.empty()) throw host::HostError("the files are in place, but " + unflushed);
}

// The names the files took, and the folders this command made, on disk too: flushes each output folder, then each
// folder that holds a made one, each folder once. Returns what the first refusal says ("the folder 'x' could not be
// flushed to disk: ..."), or "". A file system that cannot flush a folder at all (EINVAL) is passed over.
std::string OutputFiles::flushFolders() const {
    std::set<std::pair<dev_t, ino_t>> flushed;
    std::string refusal;
    // `fd` is the open folder, or -1 with errno saying why it could not be opened.
    const auto flush = [&](int fd, const std::string& name) {
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && !flushed.insert({status.st_dev, status.st_ino}).second) return;
        if (fd >= 0 && ::fsync(fd) == 0) return;
        if (errno != EINVAL && refusal.empty()) {
            refusal = "the folder " + host::quoted(name) + " could not be flushed to disk: " + std::strerror(errno);
        }
    };
    for (const auto& folder : folders_) flush(folder->folder.fd(), folder->folder.name());
    for (const std::string& parent : made_.parents()) {
        const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        flush(fd, parent);
        if (fd >= 0) ::close(fd);
    }
    return refusal;
}

// Every staged file to its final name, in order; on a failure, what was placed is taken back, last first.
std::vector<Placement> OutputFiles::putInPlace() {
    std::vector<Placement> placed;
    placed.reserve(size_t(fileCount_));
    char staged[RunFiles::kNameSize], aside[RunFiles::kNameSize];
    const auto namesOf = [&](long index) -> const Folder& {
        const Folder& folder = *outputOf(index).folder;
        folder.run->stagedName(index, staged);
        folder.run->keptAsideName(index, aside);
        return folder;
    };
    for (long index = 0; index < fileCount_; ++index) {
        const Folder& folder = namesOf(index);
        try {
            placed.push_back(placeFile(folder.folder.fd(), staged, staged_[size_t(index)].inode,
                                       baseName(index).c_str(), aside));
        } catch (const host::HostError& e) {
            for (long back = long(placed.size()) - 1; back >= 0; --back) {
                const Folder& at = namesOf(back);
                takeBack(at.folder.fd(), baseName(back).c_str(), aside, placed[size_t(back)]);
            }
            throw host::HostError("cannot write " + host::quoted(finalName(index)) + ": " + e.what() +
                                  (placed.empty() ? "" : "; the files written before it were taken back"));
        }
    }
    return placed;
}

std::string OutputFiles::described(size_t output) const {
    const Output& described = outputs_.at(output);
    const std::string first = described.pattern.name(described.firstFrame);
    if (described.frameCount == 1) return first;
    return first + " ... " + described.pattern.name(described.firstFrame + described.frameCount - 1);
}

}  // namespace cli
