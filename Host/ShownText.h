// Text from outside (file names, option values) as messages show it: control characters, bytes that are not
// UTF-8 and backslashes are written as escapes, so that a name cannot break a message's line or play tricks on
// the terminal, and two different names never look alike.
#pragma once

#include <string>

namespace host {

// `text` with "\n", "\t", "\\", "\x1b" and the like in place of what a terminal would act on.
std::string escaped(const std::string& text);

// escaped(text) between two `quote` characters; a quote inside is escaped too.
std::string quoted(const std::string& text, char quote = '\'');

}  // namespace host
