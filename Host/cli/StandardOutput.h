// Standard output where it is a command's product (info and the help texts): std::cout writes to descriptor 1
// itself, line by line, and keeps the first error a write met, so that output which was lost can be named at the
// end instead of being reported as a success.
#pragma once

#include <exception>

namespace cli {

// The reader of standard output went away (EPIPE): the command ends with status 1 and says nothing.
struct StandardOutputReaderGone : std::exception {
    const char* what() const noexcept override { return "the reader of the standard output went away"; }
};

// Makes std::cout write through the checked buffer: once, before anything is written to it, and before the standard
// streams are prepared (StandardStreams.h). A standard output that was closed at the start counts as failed from the
// start ("Bad file descriptor"): what is written to it is lost, though /dev/null takes its number later.
void installCheckedStandardOutput();

// Called once everything is written: flushes std::cout and stdio's stdout, and checks that standard output would
// close without error, keeping descriptor 1 open. Throws StandardOutputReaderGone, or a HostError naming the error.
// Without the checked buffer (a command run inside a test) it checks what stdio reports.
void finishStandardOutput();

}  // namespace cli
