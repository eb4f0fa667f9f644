#include "OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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

// What a name that the render will not replace names.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string refusal(mode_t mode) { return std::string("it is ") + kindOf(mode) + "; only a regular file is replaced"; }

// Renames without replacing anything: fails with EEXIST when the new name exists.
int renameNoReplace(int folderFd, const char* from, const char* to) {
    if (::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    // A file system without that rename: a second link cannot replace anything either.
    if (::linkat(folderFd, from, folderFd, to, 0) != 0) return -1;
    ::unlinkat(folderFd, from, 0);
    return 0;
}

// Writes the frame into the new file `fd` (closed in any case), with the permission bits given; throws HostError
// with the reason.
void writeStaged(int fd, std::optional<mode_t> permissions, const host::PixelRows& pixels, int pngDepth) {
    if (permissions && ::fchmod(fd, *permissions) != 0) {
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
    if (std::fclose(file) != 0) throw host::HostError(std::strerror(errno));
}

}  // namespace

std::string refusalToReplace(int folderFd, const std::string& name) {
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return S_ISREG(status.st_mode) ? "" : refusal(status.st_mode);
    }
    return errno == ENOENT ? "" : std::strerror(errno);
}

OutputFiles::OutputFiles(const std::string& pattern, long firstFrame, long frameCount)
    : pattern_(pattern),
      firstFrame_(firstFrame),
      frameCount_(frameCount),
      folder_(folderOf(pattern_.name(firstFrame))),
      staged_(size_t(frameCount), Stage::None) {
    try {
        checkFinalNames();  // before anything is written
        run_.emplace(folder_.fd(), folder_.name());
        removeFilesOfEndedRuns(folder_.fd(), ::geteuid());
    } catch (...) {
        run_.reset();
        folder_.removeMadeFolders();
        throw;
    }
}

OutputFiles::~OutputFiles() {
    if (committed_) return;
    removeWhatWasMade();
}

void OutputFiles::removeWhatWasMade() noexcept {
    char name[RunFiles::kNameSize];
    const long end = stagedEnd_.load();
    for (long index = 0; index < end; ++index) {
        run_->stagedName(index, name);
        ::unlinkat(folder_.fd(), name, 0);
    }
    run_->removeLock();
    folder_.removeMadeFolders();
}

std::string OutputFiles::finalName(long index) const { return pattern_.name(firstFrame_ + index); }
std::string OutputFiles::baseName(long index) const { return fs::path(finalName(index)).filename().string(); }

void OutputFiles::checkFinalNames() const {
    for (long index = 0; index < frameCount_; ++index) {
        const std::string refused = refusalToReplace(folder_.fd(), baseName(index));
        if (!refused.empty()) throw host::HostError("cannot write " + host::quoted(finalName(index)) + ": " + refused);
    }
}

void OutputFiles::stage(long index, const host::PixelRows& pixels, int pngDepth) {
    if (index < 0 || index >= frameCount_) throw std::out_of_range("no frame " + std::to_string(index) + " to stage");
    const std::string final = finalName(index);
    // A file that is replaced keeps its permission bits.
    struct stat existing {};
    const bool replacing = ::fstatat(folder_.fd(), baseName(index).c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(existing.st_mode);
    char name[RunFiles::kNameSize];
    run_->stagedName(index, name);
    // The lock is taken only under a hold, and nothing under it waits for anything but the lock: an interrupt's
    // cleanup on another thread finds each file counted and made, or never made, and never waits for a hold that
    // waits for it.
    int fd = -1, openError = 0;
    bool stagedAlready = false;
    {
        const InterruptCleanup::Hold hold;
        const std::lock_guard<std::mutex> lock(mutex_);
        stagedAlready = staged_[size_t(index)] != Stage::None;
        if (!stagedAlready) {
            // Counted before the file exists, so that an interrupt removes it whenever it exists.
            if (stagedEnd_.load() < index + 1) stagedEnd_.store(index + 1);
            fd = ::openat(folder_.fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            openError = errno;
            if (fd >= 0) staged_[size_t(index)] = Stage::Writing;
        }
    }
    if (stagedAlready) throw std::logic_error("frame " + std::to_string(index) + " is staged already");
    if (fd < 0) throw host::HostError("cannot write " + host::quoted(final) + ": " + std::strerror(openError));
    const auto markAs = [&](Stage stage) {
        const InterruptCleanup::Hold hold;
        const std::lock_guard<std::mutex> lock(mutex_);
        staged_[size_t(index)] = stage;
    };
    const auto abandon = [&] {
        ::unlinkat(folder_.fd(), name, 0);
        markAs(Stage::None);
    };
    try {
        writeStaged(fd, replacing ? std::optional<mode_t>(existing.st_mode & 0777) : std::nullopt, pixels, pngDepth);
    } catch (const host::HostError& e) {
        abandon();
        throw host::HostError("cannot write " + host::quoted(final) + ": " + e.what());
    } catch (...) {
        abandon();
        throw;
    }
    markAs(Stage::Staged);
}

void OutputFiles::commit() {
    const InterruptCleanup::Hold hold;
    const std::lock_guard<std::mutex> lock(mutex_);
    for (long index = 0; index < frameCount_; ++index) {
        if (staged_[size_t(index)] != Stage::Staged) {
            throw std::logic_error("frame " + std::to_string(index) + " was never staged");
        }
    }
    checkFinalNames();

    const int fd = folder_.fd();
    std::vector<long> placed;
    std::vector<bool> movedAside(size_t(frameCount_), false);
    char staged[RunFiles::kNameSize], aside[RunFiles::kNameSize];
    for (long index = 0; index < frameCount_; ++index) {
        const std::string base = baseName(index);
        run_->stagedName(index, staged);
        run_->movedAsideName(index, aside);
        std::string failure;
        struct stat status {};
        if (::fstatat(fd, base.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            // The file that was there waits aside until every frame is in place.
            if (!S_ISREG(status.st_mode)) {
                failure = refusal(status.st_mode);
            } else if (::renameat(fd, base.c_str(), fd, aside) != 0) {
                failure = std::strerror(errno);
            } else {
                movedAside[size_t(index)] = true;
                if (::fstatat(fd, aside, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
                    failure = "it changed while the render put its files in place";
                }
            }
        } else if (errno != ENOENT) {
            failure = std::strerror(errno);
        }
        if (failure.empty() && renameNoReplace(fd, staged, base.c_str()) != 0) failure = std::strerror(errno);
        if (!failure.empty()) {
            if (movedAside[size_t(index)]) ::renameat(fd, aside, fd, base.c_str());
            putBack(placed, movedAside);
            throw host::HostError("cannot write " + host::quoted(finalName(index)) + ": " + failure +
                                  (placed.empty() ? "" : "; the files written before it were taken back"));
        }
        placed.push_back(index);
    }
    for (long index : placed) {
        if (!movedAside[size_t(index)]) continue;
        run_->movedAsideName(index, aside);
        ::unlinkat(fd, aside, 0);
    }
    committed_ = true;
    run_->removeLock();
}

void OutputFiles::putBack(const std::vector<long>& placed, const std::vector<bool>& movedAside) {
    char aside[RunFiles::kNameSize];
    for (auto index = placed.rbegin(); index != placed.rend(); ++index) {
        const std::string base = baseName(*index);
        if (movedAside[size_t(*index)]) {
            run_->movedAsideName(*index, aside);
            ::renameat(folder_.fd(), aside, folder_.fd(), base.c_str());  // over the new frame
        } else {
            ::unlinkat(folder_.fd(), base.c_str(), 0);
        }
    }
}

std::string OutputFiles::described() const {
    if (frameCount_ == 1) return finalName(0);
    return finalName(0) + " ... " + finalName(frameCount_ - 1);
}

}  // namespace cli
