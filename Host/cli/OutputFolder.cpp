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

OutputFolder::OutputFolder(const std::string& folder) : name_(folder) {
    try {
        make();
        fd_ = ::open(name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) throw host::HostError(errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    } catch (const host::HostError& e) {
        removeMadeFolders();
        throw host::HostError("cannot write into " + host::quoted(name_) + ": " + e.what());
    }
}

OutputFolder::~OutputFolder() { ::close(fd_); }

void OutputFolder::make() {
    std::vector<fs::path> missing;  // outermost last
    for (fs::path f = name_; !f.empty(); f = f.parent_path()) {
        struct stat status {};
        if (::stat(f.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                throw host::HostError(f == name_ ? "not a folder" : host::quoted(f.string()) + " is not a folder");
            }
            break;
        }
        if (errno != ENOENT) throw host::HostError(std::strerror(errno));
        missing.push_back(f);
        if (f == f.parent_path()) break;
    }
    for (auto f = missing.rbegin(); f != missing.rend(); ++f) {
        if (::mkdir(f->c_str(), 0777) == 0) {
            made_.insert(made_.begin(), f->string());
            continue;
        }
        const int error = errno;
        struct stat status {};
        if (error == EEXIST && ::stat(f->c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;  // made by another
        throw host::HostError(std::strerror(error));
    }
}

void OutputFolder::removeMadeFolders() const noexcept {
    for (const std::string& folder : made_) ::rmdir(folder.c_str());
}

}  // namespace cli
