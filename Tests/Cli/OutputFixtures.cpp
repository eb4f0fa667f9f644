/*
 * Helpers shared by the output-file tests: one-shade test frames, sorted folder listings,
 * HostError messages turned into text, and work run in a forked child. startChild forks and
 * waitForChild reaps the child, giving up on it after a minute, while becomeTheOtherUser is meant
 * to run inside such a child.
 */
#include "OutputFixtures.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "HostError.h"
#include "Render/ImageFiles.h"

namespace qvtest {
namespace fs = std::filesystem;

host::Image frameOfShade(float shade) {
    host::Image image(4, 3);
    std::fill(image.rgba.begin(), image.rgba.end(), shade);
    return image;
}

// Only the first channel is read, which is enough because frameOfShade gives every channel the
// same value.
float shadeOf(const fs::path& file) { return host::readImage(file.string()).rgba[0]; }

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorting keeps comparisons independent of the directory's order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> hiddenNamesIn(const fs::path& folder) {
    std::vector<std::string> names = namesIn(folder);
    std::erase_if(names, [](const std::string& name) { return name[0] != '.'; });
    return names;
}

std::string failureOf(const std::function<void()>& work) {
    try {
        work();
        return "";
    } catch (const host::HostError& e) {
        return e.what();
    }
}

bool becomeTheOtherUser() {
    // setgroups and setgid need root, so they run before setuid gives it up; the first failure
    // stops the chain.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUsersGroup) == 0 && ::setuid(kOtherUser) == 0;
}

pid_t startChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    // _exit keeps the child from running the parent's exit handlers.
    if (child == 0) ::_exit(work());
    return child;
}

ChildEnd waitForChild(pid_t child) {
    ChildEnd end;
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // WNOHANG returns 0 while the child still runs, so this polls every millisecond.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // A hung child keeps status -1 and signal 0.
            end.hung = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

ChildEnd inChild(const std::function<int()>& work) { return waitForChild(startChild(work)); }

}  // namespace qvtest
