// The quorvalline program run as a user runs it, and what a run leaves in its folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvtest {

struct Outcome {
    int status;  // the exit status; -1 when the program did not exit
    std::string out;
    std::string err;
};

// Runs `quorvalline <arguments>` in `folder`, with the plug-in's log folders (HOME, TMPDIR) inside it and
// `environment` (NAME=value words) before the command.
Outcome runQuorvalline(const std::filesystem::path& folder, const std::string& arguments,
                       const std::string& environment = "");

// The names in `folder` that a run could have left, sorted: all but the plug-in's log folders, PoCL's cache and a
// test's own `input.png`.
std::vector<std::string> leftovers(const std::filesystem::path& folder);

}  // namespace qvtest
