// The log's folder and file as the file system has them. The log may lie in a folder that other users share (the
// temporary folder), and the effect may run as root: it writes only into a folder of its own user that no one else
// can write into, and never through a link, FIFO or device that lies at the log's name.
#pragma once

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qvlog {

// The log's folder as set-up checked it, held open: lines are created and appended by name inside it, so that a
// folder renamed and replaced by a link to another one since keeps receiving them, and the link's target gets none.
// One per module; replaced only by set-up, before lines come from several threads, and read by every line.
class LogFolder {
public:
    ~LogFolder() { hold(-1); }

    int descriptor() const { return descriptor_.load(); }

    // Holds `folder` (-1: none) in place of the previous one, which is closed.
    void hold(int folder) {
        const int previous = descriptor_.exchange(folder);
        if (previous >= 0) ::close(previous);
    }

private:
    std::atomic<int> descriptor_{-1};
};

inline LogFolder heldLogFolder;

struct PreparedFolder {
    int descriptor;  // the open folder, owned by the caller
    bool created;
};

// Opens `folder` (ending in its separator) to hold the log. When nothing lies at its name it is created, with its
// missing parents; otherwise it must be a folder, not a link to one, that belongs to this user and that no other
// user can write into. The checks are made on the open folder, so nothing can be put in its place between them and
// the use of the folder. Throws the reason when it refuses it.
inline PreparedFolder prepareFolder(const std::string& folder) {
    const std::string path = folder.substr(0, folder.size() - 1);  // without the separator, so a link is not followed
    const auto fail = [&path](const char* what) {
        throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
    };
    const auto open = [&path] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); };
    bool created = false;
    int descriptor = open();
    if (descriptor < 0 && errno == ENOENT) {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        // Closed to other users' writes whatever the umask, as the folder must be.
        created = ::mkdir(path.c_str(), 0755) == 0;
        if (!created && errno != EEXIST) fail("cannot create the log folder");
        descriptor = open();
    }
    if (descriptor < 0) {
        const int openError = errno;
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) == 0) {  // only to name what lies there instead of a folder
            if (S_ISLNK(entry.st_mode)) throw std::runtime_error("Log folder path is a symbolic link: " + folder);
            if (!S_ISDIR(entry.st_mode)) throw std::runtime_error("Log folder path is not a folder: " + folder);
        }
        errno = openError;
        fail("cannot examine the log folder");
    }
    try {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0) fail("cannot examine the log folder");
        if (status.st_uid != ::geteuid()) throw std::runtime_error("Log folder belongs to another user: " + folder);
        if (status.st_mode & (S_IWGRP | S_IWOTH)) {
            throw std::runtime_error("Log folder is writable by other users: " + folder);
        }
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    return {descriptor, created};
}

// The log file's name inside its folder.
inline std::string nameInFolder(const std::string& file) { return std::filesystem::path(file).filename(); }

// Opens the log file at `path` to append a line, by its name inside the held `folder`, creating it when it is
// missing: never through a link at its name, and only a regular file (a FIFO or device there is neither waited for
// nor written to). -1 when it cannot, or when no folder is held or no path given.
inline int openForAppend(int folder, const std::string& path) {
    if (folder < 0 || path.empty()) return -1;
    const int file = ::openat(folder, nameInFolder(path).c_str(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0) return -1;
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        return -1;
    }
    return file;
}

}  // namespace qvlog
