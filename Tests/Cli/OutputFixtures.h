// What the tests of output files share: small frames, the names in a folder, failures as text, and work done in a
// child process (which may end by a signal, or be ended on purpose).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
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

// A user other than root whose group's id is not the user's id: nobody (65534) in the group users (100). Rules that
// turn on who owns a file are tested as this user, in a child process that gives up root, and with files whose uid
// and gid differ, so that a rule that went by groups would be seen.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherUsersGroup = 100;
// In a child process: becomes kOtherUser, in kOtherUsersGroup alone, for good; false if it cannot.
bool becomeTheOtherUser();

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
