// A look at a module's file before it is loaded: the loader maps the file's segments into memory, and a file cut
// short would fault (SIGBUS) where a segment runs past its end, instead of failing with a message.
#pragma once

#include <string>

namespace host {

// Why the ELF module at `path` cannot be loaded whole ("the file is cut short: ..."), or "" when its segments lie
// within it. Files that are not 64-bit ELF files are left to the loader, which names what is wrong with them.
std::string moduleFileFault(const std::string& path);

}  // namespace host
