#include "RunFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "HostError.h"
#include "ShownText.h"

namespace cli {
namespace {

constexpr char kPrefix[] = ".quorvalline-";

// The unsigned decimal digits of `value` at `out`; returns the end. Safe in a signal handler.
char* appendNumber(char* out, unsigned long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

char* appendText(char* out, const char* text) {
    while (*text) *out++ = *text++;
    return out;
}

bool isOwnedRegularFile(const struct stat& status, uid_t owner) {
    return S_ISREG(status.st_mode) && status.st_uid == owner;
}

constexpr char kCommitted[] = "committed\n";

bool wasCommitted(int lockFd) {
    char text[sizeof(kCommitted)] = {};
    return ::pread(lockFd, text, sizeof(kCommitted) - 1, 0) == ssize_t(sizeof(kCommitted) - 1) &&
           std::strcmp(text, kCommitted) == 0;
}

struct RunFileNames {
    std::vector<std::string> staged;     // frames never put in place, or a second name of a file kept aside
    std::vector<std::string> keptAside;  // files that frames replaced
};

// Removes the regular file `name`: only one that `onlyOwner` owns, when given, and only one that has another name
// too, when `onlyWithAnotherName`.
void removeRegularFile(int folderFd, const std::string& name, std::optional<uid_t> onlyOwner,
                       bool onlyWithAnotherName) {
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) return;
    if (onlyOwner && status.st_uid != *onlyOwner) return;
    if (onlyWithAnotherName && status.st_nlink < 2) return;
    ::unlinkat(folderFd, name.c_str(), 0);
}

// Removes the files of a run that has ended: its lock file is free, or missing (a run's lock exists from before its
// first file until after its last is gone). A free lock of `owner`'s own says the files are the run's, whoever owns
// them (a run by root gives each frame the owner of the file it replaces before the frame takes its name); without
// the lock, only `owner`'s own staged files go. The lock is held while the files go, and goes last. The staged
// files go first, so that a file kept aside that had a second name among them is then seen alone; without the
// lock, which tells whether the run had put every frame in place, files kept aside stay.
void removeRunIfEnded(int folderFd, const std::string& lockName, const RunFileNames& files, uid_t owner) {
    const int lockFd = ::openat(folderFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lockFd < 0) {
        if (errno != ENOENT) return;  // what cannot be looked at is left alone
        for (const std::string& file : files.staged) removeRegularFile(folderFd, file, owner, false);
        return;
    }
    struct stat lock {};
    if (::fstat(lockFd, &lock) != 0 || !isOwnedRegularFile(lock, owner) || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);  // another's, or still running
        return;
    }
    for (const std::string& file : files.staged) removeRegularFile(folderFd, file, std::nullopt, false);
    const bool committed = wasCommitted(lockFd);
    for (const std::string& file : files.keptAside) removeRegularFile(folderFd, file, std::nullopt, !committed);
    struct stat named {};
    if (::fstatat(folderFd, lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == lock.st_ino &&
        named.st_dev == lock.st_dev) {
        ::unlinkat(folderFd, lockName.c_str(), 0);
    }
    ::close(lockFd);
}

}  // namespace

RunFiles::RunFiles(int folderFd, const std::string& folderName) : folderFd_(folderFd) {
    std::random_device random;
    for (int attempt = 0; attempt < 8 && lockFd_ < 0; ++attempt) {
        std::snprintf(runName_, sizeof(runName_), "%s%ld-%08x", kPrefix, long(::getpid()), unsigned(random()));
        std::snprintf(lockName_, sizeof(lockName_), "%s.lock", runName_);
        const int fd = ::openat(folderFd_, lockName_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const std::string failure = "cannot write into " + host::quoted(folderName) + ": " + std::strerror(errno);
            if (errno == ENOENT) throw FolderGone(failure);
            throw host::HostError(failure);
        }
        // Another render that took this file for an ended run's between its creation and this lock has removed it:
        // start again under a new name.
        struct stat status {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0) {
            lockFd_ = fd;
        } else {
            ::close(fd);
        }
    }
    if (lockFd_ < 0) {
        throw host::HostError("cannot write into " + host::quoted(folderName) + ": no free name for a render's files");
    }
}

RunFiles::~RunFiles() {
    removeLock();
    ::close(lockFd_);
}

void RunFiles::removeLock() const { ::unlinkat(folderFd_, lockName_, 0); }

void RunFiles::nameWith(long index, const char* ending, char* name) const {
    char* out = appendText(name, runName_);
    *out++ = '-';
    out = appendNumber(out, static_cast<unsigned long>(index));
    out = appendText(out, ending);
    *out = '\0';
}

void RunFiles::stagedName(long index, char* name) const { nameWith(index, ".part", name); }
void RunFiles::keptAsideName(long index, char* name) const { nameWith(index, ".old", name); }

void RunFiles::markCommitted() const {
    if (::pwrite(lockFd_, kCommitted, sizeof(kCommitted) - 1, 0) != ssize_t(sizeof(kCommitted) - 1)) {
        // Without the mark, the files kept aside that this run fails to remove stay for good: no data is lost.
    }
}

void removeFilesOfEndedRuns(int folderFd, uid_t owner) {
    const int listFd = ::dup(folderFd);
    if (listFd < 0) return;
    DIR* folder = ::fdopendir(listFd);
    if (!folder) {
        ::close(listFd);
        return;
    }
    ::rewinddir(folder);
    static const std::regex kRunFile(R"(\.quorvalline-([0-9]+-[0-9a-f]{8})(\.lock|-[0-9]+\.(part|old)))");
    std::map<std::string, RunFileNames> filesOfRun;
    while (const dirent* entry = ::readdir(folder)) {
        std::cmatch match;
        const char* name = entry->d_name;
        if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0 || !std::regex_match(name, match, kRunFile)) continue;
        RunFileNames& files = filesOfRun[match[1].str()];
        if (match[3] == "part") files.staged.push_back(name);
        if (match[3] == "old") files.keptAside.push_back(name);
    }
    ::closedir(folder);

    for (const auto& [run, files] : filesOfRun) removeRunIfEnded(folderFd, kPrefix + run + ".lock", files, owner);
}

}  // namespace cli
