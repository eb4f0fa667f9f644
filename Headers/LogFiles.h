// The log's folder and file as the file system has them. The log may lie in a folder that other users share (the
// temporary folder), and the effect may run as root: it writes only into a folder of its own user that no one else
// can write into, and never through a link, FIFO or device that lies at the log's name.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qvlog {

// Makes sure `folder` (ending in its separator) may hold the log. When nothing lies at its name it is created, with
// its missing parents; otherwise it must be a folder, not a link to one, that belongs to this user and that no other
// user can write into. Returns whether it created the folder; throws the reason when it refuses it.
inline bool prepareFolder(const std::string& folder) {
    const std::string path = folder.substr(0, folder.size() - 1);  // without the separator, so a link is not followed
    const auto fail = [&path](const char* what) {
        throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
    };
    bool created = false;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) fail("cannot examine the log folder");
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        // Closed to other users' writes whatever the umask, as the folder must be.
        created = ::mkdir(path.c_str(), 0755) == 0;
        if (!created && errno != EEXIST) fail("cannot create the log folder");
        if (::lstat(path.c_str(), &status) != 0) fail("cannot examine the log folder");
    }
    if (S_ISLNK(status.st_mode)) throw std::runtime_error("Log folder path is a symbolic link: " + folder);
    if (!S_ISDIR(status.st_mode)) throw std::runtime_error("Log folder path is not a folder: " + folder);
    if (status.st_uid != ::geteuid()) throw std::runtime_error("Log folder belongs to another user: " + folder);
    if (status.st_mode & (S_IWGRP | S_IWOTH)) {
        throw std::runtime_error("Log folder is writable by other users: " + folder);
    }
    return created;
}

// Opens the log file to append a line, creating it when it is missing: never through a link at its name, and only
// a regular file (a FIFO or device there is neither waited for nor written to). -1 when it cannot.
inline int openForAppend(const std::string& path) {
    const int file =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0) return -1;
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        return -1;
    }
    return file;
}

}  // namespace qvlog
