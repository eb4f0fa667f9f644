/*
 * Opens a picture file and serves its bytes in one pass. start() reads the first bytes into a
 * buffer, and read() hands those out before reading on from the file.
 */
#include "PictureSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "HostError.h"

namespace host {

PictureSource::PictureSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) throw HostError(std::strerror(errno));
    struct stat status {};
    if (::fstat(::fileno(file_.get()), &status) != 0) throw HostError(std::strerror(errno));
    // A folder is refused by its type, found with fstat on the open file.
    if (S_ISDIR(status.st_mode)) throw HostError("it is a folder");
}

std::span<const unsigned char> PictureSource::start(size_t count) {
    ahead_.resize(count);
    ahead_.resize(readFile(ahead_.data(), count));
    return ahead_;
}

size_t PictureSource::read(void* into, size_t count) {
    // For a 5-byte file after start(8), the first read gets its 5 bytes from ahead_, and the file
    // adds none.
    const size_t fromAhead = std::min(count, ahead_.size() - aheadGiven_);
    if (fromAhead > 0) std::memcpy(into, ahead_.data() + aheadGiven_, fromAhead);
    aheadGiven_ += fromAhead;
    return fromAhead + readFile(static_cast<unsigned char*>(into) + fromAhead, count - fromAhead);
}

size_t PictureSource::readFile(void* into, size_t count) {
    if (count == 0) return 0;
    const size_t read = std::fread(into, 1, count, file_.get());
    if (read < count && std::ferror(file_.get()) && failure_.empty()) failure_ = std::strerror(errno);
    return read;
}

}  // namespace host
