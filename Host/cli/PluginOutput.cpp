/*
 * Captures the plug-in's debug output in two ways: descriptor 1 is pointed at an in-memory file
 * for this object's life, and a debug-output listener appends text to a string under a mutex.
 * clear() empties both. lines() joins the string and then the file's contents and splits the
 * result into lines. showPluginMessage writes to standard error, which the redirection leaves
 * untouched.
 */
#include "PluginOutput.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

#include "Win32StandIn.h"

namespace cli {

PluginOutput::PluginOutput() {
    // What the host has written so far goes to standard output, not into the capture.
    std::cout.flush();
    // Flushing before the dup2 keeps buffered host text out of the capture.
    std::fflush(stdout);
    memory_ = ::memfd_create("quorvalline-plugin-output", MFD_CLOEXEC);
    // Kept so the destructor can point descriptor 1 back at it.
    savedStandardOutput_ = ::dup(1);
    if (memory_ >= 0) {
        ::dup2(memory_, 1);
    } else if (const int sink = ::open("/dev/null", O_WRONLY); sink >= 0) {  // not kept, but not shown either
        ::dup2(sink, 1);
        ::close(sink);
    }
    qvWin32SetDebugOutputListener(&PluginOutput::receive, this);
}

PluginOutput::~PluginOutput() {
    // The listener is removed first so that no callback reaches an object being destroyed.
    qvWin32SetDebugOutputListener(nullptr, nullptr);
    // This flush lands stdio-buffered plug-in text in the memory file rather than on the restored
    // standard output.
    std::fflush(stdout);
    if (savedStandardOutput_ >= 0) {
        ::dup2(savedStandardOutput_, 1);
        ::close(savedStandardOutput_);
    }
    if (memory_ >= 0) ::close(memory_);
}

void PluginOutput::receive(const char* text, void* context) {
    auto* self = static_cast<PluginOutput*>(context);
    const std::lock_guard<std::mutex> lock(self->mutex_);
    self->debugged_ += text;
}

void PluginOutput::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    debugged_.clear();
    std::fflush(stdout);
    // Without the seek, later writes would go to the old offset and leave zero bytes before them.
    if (memory_ >= 0 && ::ftruncate(memory_, 0) == 0) ::lseek(memory_, 0, SEEK_SET);  // the offset 1 shares
}

std::vector<std::string> PluginOutput::lines() {
    std::string text;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The string is copied under the lock so the listener can keep appending while the file is
        // read.
        text = debugged_;
    }
    std::fflush(stdout);
    if (memory_ >= 0) {
        char buffer[4096];
        ssize_t read = 0;
        // pread from offset 0 leaves the offset shared with descriptor 1 where it is, so reading
        // does not move where later output goes.
        for (off_t at = 0; (read = ::pread(memory_, buffer, sizeof(buffer), at)) > 0; at += read) text.append(buffer, size_t(read));
    }
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each '\n' and keeps a last line that has none; a '\r' stays in the line.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

void showPluginMessage(const host::FrameResult& result) {
    // Prints only when the plug-in set the display-error flag and gave text.
    if (!(result.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) || result.returnMessage.empty()) return;
    std::fprintf(stderr, "Quorvalline says:\n");
    std::string line;
    // The appended '\n' flushes the last line. Both '\n' and '\r' end a line, so "a\r\nb" prints
    // "a", an empty line, then "b".
    for (const char c : result.returnMessage + "\n") {
        if (c == '\n' || c == '\r') {
            std::fprintf(stderr, "  %s\n", line.c_str());
            line.clear();
        } else {
            line += c;
        }
    }
}

}  // namespace cli
