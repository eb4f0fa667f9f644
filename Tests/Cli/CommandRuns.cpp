#include "CommandRuns.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {
namespace fs = std::filesystem;
namespace {

int memoryFile(const char* name) {
    const int file = memfd_create(name, MFD_CLOEXEC);
    if (file < 0) throw std::runtime_error("cannot make an in-memory file for the program's output");
    return file;
}

std::string contents(int file) {
    std::string text;
    char buffer[4096];
    ssize_t read = 0;
    for (off_t at = 0; (read = pread(file, buffer, sizeof(buffer), at)) > 0; at += read) {
        text.append(buffer, size_t(read));
    }
    return text;
}

std::vector<std::string> quorvallineWith(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{QV_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

}  // namespace

RunningCommand::RunningCommand(const Launch& launch) : RunningCommand(launch, quorvallineWith(launch.arguments)) {}

RunningCommand::RunningCommand(const Launch& launch, const std::vector<std::string>& argv)
    : out_(memoryFile("standard output")), err_(memoryFile("standard error")), pid_(fork()) {
    if (pid_ != 0) return;
    // The child: only what is safe between fork and exec.
    if (launch.memoryCap) {
        const rlimit cap{*launch.memoryCap, *launch.memoryCap};
        setrlimit(RLIMIT_AS, &cap);
    }
    if (chdir(launch.folder.c_str()) != 0) _exit(127);
    setenv("HOME", launch.folder.c_str(), 1);
    setenv("TMPDIR", launch.folder.c_str(), 1);
    for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
    dup2(out_, 1);
    dup2(err_, 2);
    std::vector<char*> pointers;
    for (const std::string& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
}

RunningCommand::~RunningCommand() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
}

Outcome RunningCommand::finish() {
    int status = 0;
    rusage usage{};
    if (pid_ < 0 || wait4(pid_, &status, 0, &usage) != pid_) throw std::runtime_error("the program did not start");
    pid_ = -1;
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.out = contents(out_);
    outcome.err = contents(err_);
    outcome.peakMegabytes = double(usage.ru_maxrss) * 1024 / 1e6;
    return outcome;
}

Outcome runQuorvalline(const Launch& launch) { return RunningCommand(launch).finish(); }

Outcome runQuorvalline(const fs::path& folder, const std::string& arguments, const std::string& environment) {
    // The shell splits the line and then becomes the program ("$0"), which so ends as it would on its own.
    const std::vector<std::string> shell{"/bin/sh", "-c", environment + " exec \"$0\" " + arguments, QV_CLI};
    return RunningCommand({folder, {}}, shell).finish();
}

std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool ours = name == "Vantorell" || name == "Desktop" || name == ".cache" || name == "input.png";
        if (!ours) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qvtest
