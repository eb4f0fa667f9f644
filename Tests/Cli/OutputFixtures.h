// What the tests of output files share: small frames, the names in a folder, failures as text, and work done in a
// child process (which may end by a signal, or be ended on purpose).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Render/Image.h"

namespace qvtest {

// A small frame that says which one it is: every channel of every pixel is `shade`.
host::Image frameOfShade(float shade);
float shadeOf(const std::filesystem::path& file);

std::vector<std::string> namesIn(const std::filesystem::path& folder);
std::vector<std::string> hiddenNamesIn(const std::filesystem::path& folder);

// The message of the HostError that `work` throws, or "".
std::string failureOf(const std::function<void()>& work);

// How a child process ended.
struct ChildEnd {
    int status = -1;  // its exit status, or -1
    int signal = 0;   // the signal that ended it, or 0
    bool hung = false;
};

// Runs `work` in a child process, which exits with what it returns (or ends as the work ends it).
pid_t startChild(const std::function<int()>& work);
// Waits for the child's end; one that has not ended within a minute is killed and reported as hung.
ChildEnd waitForChild(pid_t child);
ChildEnd inChild(const std::function<int()>& work);

}  // namespace qvtest
