/*
 * Runs the quorvalline command line as a child process for tests and collects what it did.
 * RunningCommand forks and execs the program with standard output and error going to in-memory
 * files, or to the launch's own descriptors, in an environment whose HOME and TMPDIR are the
 * launch folder; finish then waits for it and reads both files back. ProgramHold preloads a
 * library, naming through QV_HOLD the pipe ends it uses, so a test can wait until the program
 * reaches a point and then release it. HeldFolderLock keeps a flock on a folder until letGo, and
 * the last helpers list the files a run leaves in its folder.
 */
#include "CommandRuns.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {
namespace fs = std::filesystem;
namespace {

// Close-on-exec, so the child gets only the copies that dup2 puts on descriptors 1 and 2.
int memoryFile(const char* name) {
    const int file = memfd_create(name, MFD_CLOEXEC);
    if (file < 0) throw std::runtime_error("cannot make an in-memory file for the program's output");
    return file;
}

// Reads with pread from offset 0, so the position the child's writes left at the end does not
// matter; stops at end of file or on an error.
std::string contents(int file) {
    std::string text;
    char buffer[4096];
    ssize_t read = 0;
    for (off_t at = 0; (read = pread(file, buffer, sizeof(buffer), at)) > 0; at += read) {
        text.append(buffer, size_t(read));
    }
    return text;
}

// QV_CLI comes first, as both argv[0] and the path execve runs.
std::vector<std::string> quorvallineWith(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{QV_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// This process's environment with the launch's: HOME and TMPDIR in its folder, then its own variables.
std::vector<std::string> environmentOf(const Launch& launch) {
    // The map keeps each name once, sorted; a variable without '=' gets an empty value, and later
    // assignments overwrite earlier ones, so the launch's variables win even over HOME and TMPDIR.
    std::map<std::string, std::string> values;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        const size_t equals = text.find('=');
        values[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    values["HOME"] = values["TMPDIR"] = launch.folder.string();
    for (const auto& [name, value] : launch.environment) values[name] = value;
    std::vector<std::string> variables;
    for (const auto& [name, value] : values) variables.push_back(name + "=" + value);
    return variables;
}

// The pointers hold only while `words` lives unchanged; the trailing null ends the list for
// execve.
std::vector<char*> pointersTo(const std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

RunningCommand::RunningCommand(const Launch& launch) : RunningCommand(launch, quorvallineWith(launch.arguments)) {}

RunningCommand::RunningCommand(const Launch& launch, const std::vector<std::string>& argv)
    : out_(memoryFile("standard output")), err_(memoryFile("standard error")) {
    // Everything the child needs is made here: between fork and exec, in a program with threads, it only makes
    // system calls.
    const std::vector<std::string> environment = environmentOf(launch);
    const std::vector<char*> argvPointers = pointersTo(argv), environmentPointers = pointersTo(environment);
    const std::optional<rlimit> cap =
        launch.memoryCap ? std::optional<rlimit>(rlimit{*launch.memoryCap, *launch.memoryCap}) : std::nullopt;
    // A given descriptor replaces the capture, e.g. the write end of a pipe whose reader is
    // already closed.
    const int out = launch.standardOutput.value_or(out_), err = launch.standardError.value_or(err_);
    pid_ = fork();
    if (pid_ == 0) {
        // As a terminal starts a program, whatever this process blocks or ignores (a shell's background job ignores
        // SIGINT), unless the launch says otherwise.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
        for (const int signal : launch.ignoredSignals) ::signal(signal, SIG_IGN);
        if (cap) setrlimit(RLIMIT_AS, &*cap);
        // Status 127 marks a child that could not be set up or could not exec.
        if (chdir(launch.folder.c_str()) != 0 || dup2(out, 1) != 1 || dup2(err, 2) != 2) _exit(127);
        execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
        _exit(127);
    }
}

RunningCommand::~RunningCommand() {
    // A command never finished is killed and reaped, so no child outlives its object.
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
    // wait4 also returns the resource use; pid_ is cleared so the destructor kills nothing.
    if (pid_ < 0 || wait4(pid_, &status, 0, &usage) != pid_) throw std::runtime_error("the program did not start");
    pid_ = -1;
    Outcome outcome;
    // A program ended by a signal has status -1 and the signal's number in `signal`.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.out = contents(out_);
    outcome.err = contents(err_);
    // ru_maxrss counts kilobytes on Linux: 204800 gives 209.7 MB.
    outcome.peakMegabytes = double(usage.ru_maxrss) * 1024 / 1e6;
    return outcome;
}

void preload(Launch& launch, const std::string& library) {
    // AddressSanitizer's runtime otherwise refuses to start after a preloaded library.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Appended, so when a launch is preloaded twice, the later LD_PRELOAD overwrites the earlier
    // in environmentOf.
    launch.environment.emplace_back("LD_PRELOAD", library);
    launch.environment.emplace_back("ASAN_OPTIONS",
                                    std::string(sanitizerOptions ? sanitizerOptions : "") + ":verify_asan_link_order=0");
}

ProgramHold::ProgramHold(Launch& launch, HoldPoint point) {
    if (pipe2(held_, O_CLOEXEC) != 0 || pipe2(go_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make pipes");
    // The program's ends outlive its exec; the test's own ends do not, so that the program sees the test let go.
    fcntl(held_[1], F_SETFD, 0);
    fcntl(go_[0], F_SETFD, 0);
    preload(launch, QV_PROGRAM_HOLD);
    // The value reads as "exit,<held write end>,<go read end>".
    launch.environment.emplace_back("QV_HOLD", std::string(point == HoldPoint::Exit ? "exit" : "plug-in load") + "," +
                                                   std::to_string(held_[1]) + "," + std::to_string(go_[0]));
}

ProgramHold::~ProgramHold() {
    for (const int fd : {held_[0], held_[1], go_[0], go_[1]}) {
        if (fd >= 0) close(fd);
    }
}

bool ProgramHold::waitUntilHeld() {
    // The test closes the program's ends, so read sees end of file and returns false if the
    // program ends without writing a byte; call this only after the program started, since fork
    // copied these ends.
    for (int* programsEnd : {&held_[1], &go_[0]}) {
        if (*programsEnd >= 0) close(*programsEnd);
        *programsEnd = -1;
    }
    char byte = 0;
    return read(held_[0], &byte, 1) == 1;
}

void ProgramHold::letGo() {
    // Closed rather than written to: a program that has ended cannot make the test take SIGPIPE.
    if (go_[1] >= 0) close(go_[1]);
    go_[1] = -1;
}

HeldFolderLock::HeldFolderLock(const fs::path& folder, int how)
    : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // `how` is passed to flock as is, so a non-blocking mode makes a lock held elsewhere throw
    // here.
    if (fd_ < 0 || flock(fd_, how) != 0) throw std::runtime_error("cannot lock the folder " + folder.string());
}

void HeldFolderLock::letGo() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

Outcome runQuorvalline(const Launch& launch) { return RunningCommand(launch).finish(); }

// `environment` is a prefix such as "A=1" for the exec'd program; `arguments` are split by the
// shell, so quotes and redirections such as ">&-" work.
Outcome runQuorvalline(const fs::path& folder, const std::string& arguments, const std::string& environment) {
    // The shell splits the line and then becomes the program ("$0"), which so ends as it would on its own.
    const std::vector<std::string> shell{"/bin/sh", "-c", environment + " exec \"$0\" " + arguments, QV_CLI};
    return RunningCommand({folder, {}}, shell).finish();
}

std::vector<std::string> hiddenRenderFiles(const fs::path& folder) {
    std::vector<std::string> names;
    // A folder that cannot be read gives an empty list.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".quorvalline-")) names.push_back(name);
    }
    return names;
}

bool waitForStagedFrame(const fs::path& folder) {
    return waitFor([&] {
        const std::vector<std::string> names = hiddenRenderFiles(folder);
        // True once a hidden render file ending in ".part" shows up.
        return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".part"); });
    });
}

std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The names the tests themselves put in the folder are left out; the rest are sorted so
        // comparisons are stable.
        const bool ours = name == "Vantorell" || name == "Desktop" || name == "input.png";
        if (!ours) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qvtest
