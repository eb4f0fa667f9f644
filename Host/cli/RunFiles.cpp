#include "RunFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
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

// Removes the files of a run, if it has ended: its lock file is missing (a run's lock exists from before its first
// file until after its last is gone) or free. The lock is held while the files go, and goes last.
void removeRunIfEnded(int folderFd, const std::string& lockName, const std::vector<std::string>& files, uid_t owner) {
    const int lockFd = ::openat(folderFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat lock {};
    if (lockFd < 0 && errno != ENOENT) return;  // what cannot be looked at is left alone
    if (lockFd >= 0 && (::fstat(lockFd, &lock) != 0 || !isOwnedRegularFile(lock, owner) ||
                        ::flock(lockFd, LOCK_EX | LOCK_NB) != 0)) {
        ::close(lockFd);  // another's, or still running
        return;
    }
    for (const std::string& file : files) {
        struct stat status {};
        if (::fstatat(folderFd, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && isOwnedRegularFile(status, owner)) {
            ::unlinkat(folderFd, file.c_str(), 0);
        }
    }
    if (lockFd < 0) return;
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
            throw host::HostError("cannot write into " + host::quoted(folderName) + ": " + std::strerror(errno));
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
void RunFiles::movedAsideName(long index, char* name) const { nameWith(index, ".old", name); }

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
    std::map<std::string, std::vector<std::string>> filesOfRun;  // the staged and moved-aside files of each run
    while (const dirent* entry = ::readdir(folder)) {
        std::cmatch match;
        const char* name = entry->d_name;
        if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0 || !std::regex_match(name, match, kRunFile)) continue;
        std::vector<std::string>& files = filesOfRun[match[1].str()];
        if (match[2] != ".lock") files.push_back(name);
    }
    ::closedir(folder);

    for (const auto& [run, files] : filesOfRun) removeRunIfEnded(folderFd, kPrefix + run + ".lock", files, owner);
}

}  // namespace cli
