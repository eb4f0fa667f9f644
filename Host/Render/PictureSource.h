// An input picture's bytes, read once from the start to the end: a regular file, a pipe or a FIFO alike (nothing is
// read twice and nothing rewinds). The first bytes, which tell what kind of picture it is, are read ahead and given
// again, ahead of the rest, to the decoder.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace host {

class PictureSource {
public:
    // Opens the file; throws HostError with the reason ("it is a folder", or the system's) when it cannot.
    explicit PictureSource(const std::string& path);

    // The first `count` bytes (fewer when the file is shorter), read ahead: read() gives them too. Asked for before
    // anything is read.
    std::span<const unsigned char> start(size_t count);

    // Up to `count` bytes into `into`: fewer only at the end of the file or when reading failed.
    size_t read(void* into, size_t count);

    // The system's reason why reading failed, or "" while it has not.
    const std::string& failure() const { return failure_; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    size_t readFile(void* into, size_t count);

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::vector<unsigned char> ahead_;  // the bytes start() read
    size_t aheadGiven_ = 0;             // how many of them read() has given
    std::string failure_;
};

}  // namespace host
