#include "FilePlacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostError.h"

namespace cli {
namespace {

constexpr char kChanged[] = "it changed while the render put its files in place";

[[noreturn]] void fail(const std::string& reason) { throw host::HostError(reason); }
[[noreturn]] void failWith(int error) { fail(std::strerror(error)); }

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

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// The file system does not offer the call, or not with these flags.
bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// Renames without replacing anything: fails with EEXIST when the new name exists.
int renameNoReplace(int folderFd, const char* from, const char* to) {
    if (::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (!unsupported(errno)) return -1;
    // A file system without that rename: a second name cannot replace anything either.
    if (::linkat(folderFd, from, folderFd, to, 0) != 0) return -1;
    ::unlinkat(folderFd, from, 0);
    return 0;
}

// Writes every byte of `in` into `out`; false with errno on failure.
bool copyBytes(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t read = ::read(in, buffer, sizeof(buffer));
        if (read == 0) return true;
        if (read < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t written = 0; written < read;) {
            const ssize_t step = ::write(out, buffer + written, size_t(read - written));
            if (step < 0 && errno != EINTR) return false;
            if (step > 0) written += step;
        }
    }
}

// A copy of the file at `name` as the new file `aside`, with its owner, group and mode, for a file system where a
// file has one name only.
void copyAside(int folderFd, const char* name, const char* aside, const struct stat& existing) {
    const int in = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) failWith(errno);
    struct stat opened {};
    if (::fstat(in, &opened) != 0 || !sameFile(opened, existing)) {
        ::close(in);
        fail(kChanged);
    }
    const int out = ::openat(folderFd, aside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        failWith(error);
    }
    int error = copyBytes(in, out) ? 0 : errno;
    if (error == 0) {
        if (::fchown(out, existing.st_uid, existing.st_gid) != 0) {
            // Another user's file: the copy stays this user's; it is put back only if the render fails.
        }
        if (::fchmod(out, existing.st_mode & 07777) != 0) error = errno;
    }
    // On disk before the file it copies is replaced: after a crash it may be the only copy.
    if (error == 0 && ::fsync(out) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error != 0) {
        ::unlinkat(folderFd, aside, 0);
        failWith(error);
    }
}

// Keeps the file at `name` as `aside` too: a second name of it, or a copy.
void keepAside(int folderFd, const char* name, const char* aside, const struct stat& existing) {
    if (::linkat(folderFd, name, folderFd, aside, 0) != 0) {
        if (errno != EPERM && errno != EMLINK && !unsupported(errno)) failWith(errno);
        return copyAside(folderFd, name, aside, existing);
    }
    struct stat kept {};
    if (::fstatat(folderFd, aside, &kept, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(kept, existing)) {
        ::unlinkat(folderFd, aside, 0);
        fail(kChanged);
    }
}

// The staged file takes the owner, group and permission bits of the file it replaces; set-id bits are not carried
// over. Root gives it any owner; another user gives it what the system lets them (a group of theirs, say).
void adoptOwnerAndMode(int folderFd, const char* staged, ino_t stagedInode, const struct stat& replaced) {
    const int file = ::openat(folderFd, staged, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) failWith(errno);
    struct stat own {};
    if (::fstat(file, &own) != 0 || !S_ISREG(own.st_mode) || own.st_ino != stagedInode) {
        ::close(file);
        fail(kChanged);
    }
    if ((own.st_uid != replaced.st_uid || own.st_gid != replaced.st_gid) &&
        ::fchown(file, replaced.st_uid, replaced.st_gid) != 0 && ::fchown(file, uid_t(-1), replaced.st_gid) != 0) {
        // The file stays this user's.
    }
    if (::fchmod(file, replaced.st_mode & 0777) != 0) {
        const int error = errno;
        ::close(file);
        failWith(error);
    }
    ::close(file);
}

// Swaps the staged file and the file at `name` in one step, then removes the replaced file's name that the swap
// left behind, once it is seen to be the file kept aside (else the two are swapped back).
void swapIn(int folderFd, const char* staged, const char* name, const struct stat& replaced) {
    if (::renameat2(folderFd, staged, folderFd, name, RENAME_EXCHANGE) != 0) {
        if (!unsupported(errno)) failWith(errno);
        // A file system without the swap: a rename replaces the name in one step too.
        if (::renameat(folderFd, staged, folderFd, name) != 0) failWith(errno);
        return;
    }
    struct stat left {};
    if (::fstatat(folderFd, staged, &left, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(left, replaced)) {
        ::renameat2(folderFd, staged, folderFd, name, RENAME_EXCHANGE);
        fail(kChanged);
    }
    ::unlinkat(folderFd, staged, 0);
}

}  // namespace

std::string refusalToReplace(int folderFd, const std::string& name) {
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return S_ISREG(status.st_mode) ? "" : refusal(status.st_mode);
    }
    return errno == ENOENT ? "" : std::strerror(errno);
}

Placement placeFile(int folderFd, const char* staged, ino_t stagedInode, const char* name, const char* aside) {
    Placement placement;
    placement.placed = stagedInode;
    struct stat existing {};
    if (::fstatat(folderFd, name, &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) failWith(errno);
        if (renameNoReplace(folderFd, staged, name) != 0) failWith(errno);
        return placement;
    }
    if (!S_ISREG(existing.st_mode)) fail(refusal(existing.st_mode));
    keepAside(folderFd, name, aside, existing);
    try {
        adoptOwnerAndMode(folderFd, staged, stagedInode, existing);
        swapIn(folderFd, staged, name, existing);
    } catch (...) {
        ::unlinkat(folderFd, aside, 0);  // the file is still at its name
        throw;
    }
    placement.replaced = true;
    return placement;
}

void takeBack(int folderFd, const char* name, const char* aside, const Placement& placement) noexcept {
    if (placement.replaced) {
        ::renameat(folderFd, aside, folderFd, name);  // over the new file, in one step
        return;
    }
    struct stat status {};
    if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_ino == placement.placed) {
        ::unlinkat(folderFd, name, 0);
    }
}

}  // namespace cli
