#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <unistd.h>

#include "HostError.h"

namespace cli {
namespace {

// stdio cannot serve here: glibc drops its buffer when a write fails, and errno is overwritten long before the end.
// This writes each line as it ends, so that a terminal or a pipe sees lines as they are made; once a write has
// failed, what follows is dropped, the output being incomplete already.
class CheckedOutputBuffer : public std::streambuf {
public:
    int error() const { return error_; }
    // Drops all output from now on, failed with `error`.
    void fail(int error) {
        if (error_ == 0) error_ = error;
    }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, size_t(count));
        const size_t lastEnd = std::string_view(text, size_t(count)).rfind('\n');
        if (lastEnd != std::string_view::npos) write(pending_.size() - size_t(count) + lastEnd + 1);
        return count;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char character = traits_type::to_char_type(c);
        xsputn(&character, 1);
        return c;
    }

    int sync() override {
        write(pending_.size());
        return error_ == 0 ? 0 : -1;
    }

private:
    // Writes the first `count` pending bytes, through short writes and interrupted calls.
    void write(size_t count) {
        for (size_t done = 0; done < count && error_ == 0;) {
            const ssize_t written = ::write(1, pending_.data() + done, count - done);
            if (written >= 0) {
                done += size_t(written);
            } else if (errno != EINTR) {
                error_ = errno;
            }
        }
        pending_.erase(0, count);
    }

    std::string pending_;
    int error_ = 0;
};

// Never destroyed: std::cout is flushed once more as the program exits, when this file's objects may be gone.
CheckedOutputBuffer* checkedBuffer = nullptr;

}  // namespace

void installCheckedStandardOutput() {
    checkedBuffer = new CheckedOutputBuffer;
    if (::fcntl(1, F_GETFD) == -1 && errno == EBADF) checkedBuffer->fail(EBADF);
    std::cout.rdbuf(checkedBuffer);
}

void finishStandardOutput() {
    std::cout.flush();
    int error = checkedBuffer ? checkedBuffer->error() : 0;
    // What went through stdio, and without the checked buffer all of the output. A write that failed before this
    // flush leaves the stream's error flag, not its cause.
    const bool stdioFailed = std::fflush(stdout) != 0;
    if (stdioFailed && error == 0) error = errno;
    bool failed = error != 0 || stdioFailed || std::ferror(stdout);
    // Closing a copy reports what a close of the output would (NFS reports delayed write errors there), while
    // descriptor 1 stays taken: the plug-in's output, or a file opened later, would otherwise land on it.
    if (const int copy = failed ? -1 : ::dup(1); copy >= 0 && ::close(copy) != 0 && errno != EINTR) {
        error = errno;
        failed = true;
    }
    if (error == EPIPE) throw StandardOutputReaderGone();
    if (failed) {
        throw host::HostError("cannot write the standard output" +
                              (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()));
    }
}

}  // namespace cli
