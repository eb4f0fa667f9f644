// The standard streams as a command finds them, made safe to use before anything else is opened.
#pragma once

namespace cli {

// Opens /dev/null on each of standard input, output and error that the command was started with closed, so that no
// file it opens later takes that number and receives what is meant for the stream. A reader of standard output or
// error that goes away makes writes to it fail instead of ending the program: a command then goes on to its end,
// and what it says is lost.
void prepareStandardStreams();

}  // namespace cli
