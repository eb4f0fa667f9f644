// Preloaded (LD_PRELOAD) into the quorvalline program by its tests: fsync of a folder fails with the error that
// QV_FOLDER_FLUSH_ERROR names, EIO (a disk that refuses the flush) or EINVAL (a file system that cannot flush
// folders). Without the variable, or with another name in it, every fsync is the system's.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// The error QV_FOLDER_FLUSH_ERROR names, or 0.
int namedError() {
    const char* name = std::getenv("QV_FOLDER_FLUSH_ERROR");
    if (!name) return 0;
    if (std::strcmp(name, "EIO") == 0) return EIO;
    if (std::strcmp(name, "EINVAL") == 0) return EINVAL;
    return 0;
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat status {};
    const int error = namedError();
    if (error != 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = error;
        return -1;
    }
    return real(fd);
}
