// The quorvalline program run as a user runs it, to its end or in the background, and what a run leaves in its
// folder: the one way the tests and the benchmarks start the program.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace qvtest {

struct Outcome {
    int status = -1;  // the exit status; -1 when a signal ended the program
    int signal = 0;   // the signal that ended it; 0 when it exited
    std::string out;
    std::string err;
    double peakMegabytes = 0;  // its largest resident memory
};

struct Launch {
    Launch(std::filesystem::path folder, std::vector<std::string> arguments)
        : folder(std::move(folder)), arguments(std::move(arguments)) {}

    std::filesystem::path folder;  // where it runs, with the plug-in's log folders (HOME and TMPDIR) inside it
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;  // set after HOME and TMPDIR
    std::optional<rlim_t> memoryCap;  // bytes of address space (setrlimit, in the child)
    // Where its standard output and error go (a pipe's writing end, say), rather than into memory.
    std::optional<int> standardOutput, standardError;
    // Signals it starts with ignored, as nohup starts a program (SIGHUP) or a shell its background job (SIGINT).
    std::vector<int> ignoredSignals;
};

// A program started in the background, its standard output and error kept in memory.
class RunningCommand {
public:
    // Starts quorvalline with the launch's arguments.
    explicit RunningCommand(const Launch& launch);
    // Starts `argv` (a program and its arguments, in place of quorvalline and the launch's) as the launch says.
    RunningCommand(const Launch& launch, const std::vector<std::string>& argv);
    ~RunningCommand();  // kills (SIGKILL) and waits for a program that was not finished
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the program to end.
    Outcome finish();

private:
    int out_;
    int err_;
    pid_t pid_;
};

// A folder's lock (flock) held by the test, as any program that can read the folder may hold it, until let go: a
// command cannot put its files in place in the folder meanwhile. `how` is LOCK_SH or LOCK_EX.
class HeldFolderLock {
public:
    explicit HeldFolderLock(const std::filesystem::path& folder, int how = LOCK_SH);
    ~HeldFolderLock() { letGo(); }
    HeldFolderLock(const HeldFolderLock&) = delete;
    HeldFolderLock& operator=(const HeldFolderLock&) = delete;
    void letGo();

private:
    int fd_;
};

// Adds `library` to what the launch preloads (LD_PRELOAD), for a program built with or without AddressSanitizer.
void preload(Launch& launch, const std::string& library);

// Where a held program waits for the test: as it exits, once its own exit handlers have run; or as it loads the
// plug-in, once its output files are made and before anything is rendered.
enum class HoldPoint { Exit, PluginLoad };

// A program held at a point of its run, by a library preloaded into it (alone: the launch preloads nothing else),
// until the test lets it go.
class ProgramHold {
public:
    // Readies `launch`, before the program starts, to be held at `point`.
    ProgramHold(Launch& launch, HoldPoint point);
    ~ProgramHold();
    ProgramHold(const ProgramHold&) = delete;
    ProgramHold& operator=(const ProgramHold&) = delete;

    // Once the program has started: waits until it is held; false if it ended without coming there.
    bool waitUntilHeld();
    // Lets it go on; a program that has ended, or never came there, is left alone.
    void letGo();

private:
    int held_[2];
    int go_[2];
};

// Runs quorvalline to its end.
Outcome runQuorvalline(const Launch& launch);
// The same with the arguments as one line, split into words as the shell splits them (quotes work), after
// `environment`, NAME=value words quoted the same way.
Outcome runQuorvalline(const std::filesystem::path& folder, const std::string& arguments,
                       const std::string& environment = "");

// The hidden files a render keeps in `folder` while it runs (".quorvalline-..."), in the folder's order.
std::vector<std::string> hiddenRenderFiles(const std::filesystem::path& folder);
// Waits until a render has staged a frame in `folder`; false if none came.
bool waitForStagedFrame(const std::filesystem::path& folder);

// The names in `folder` that a run could have left, sorted: all but the plug-in's log folders, PoCL's cache and a
// test's own `input.png`.
std::vector<std::string> leftovers(const std::filesystem::path& folder);

}  // namespace qvtest
