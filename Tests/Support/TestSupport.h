// Helpers shared by the test programs: temporary folders, environment changes, captured output, and the
// built plug-in modules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest {

// The built forms of the plug-in.
std::string windowsModulePath();
std::string macModulePath();

// A fresh folder, removed again with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable and restores it at scope end.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Everything written to a standard stream (1 or 2) while the capture lives, at the file-descriptor level, so
// output of loaded modules is included.
class StreamCapture {
public:
    explicit StreamCapture(int fd);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    // Stops capturing (once) and returns what was written.
    std::string text();

private:
    int fd_;
    int saved_ = -1;
    std::filesystem::path file_;
    std::optional<std::string> text_;
};

// What the Win32 stand-in's debugger output received while the capture lives.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
    std::vector<std::string> texts() const;
    std::string joined() const;

private:
    static void receive(const char* text, void* context);
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

std::vector<std::string> readLines(const std::filesystem::path& file);
std::vector<std::string> linesOf(const std::string& text);
std::string readText(const std::filesystem::path& file);

// A log file line without its "YYYY-MM-DD HH:MM:SS " time stamp; throws when the stamp is malformed.
std::string withoutTimeStamp(const std::string& line);

// A set of signals that a /proc status file (/proc/PID/status, /proc/PID/task/TID/status) gives, one bit per signal
// (bit N - 1 for signal N): `field` is SigBlk (blocked), SigIgn (ignored), ShdPnd (pending for the process)...
// 0 when the file or the field is not there (the process has ended).
uint64_t signalSet(const std::filesystem::path& statusFile, const std::string& field);
bool hasSignal(uint64_t set, int signal);

// Whether the child process has ended (it is left to be waited for), or is no child of this process.
bool hasEnded(pid_t child);

// Whether the process waits to take a lock (flock) that another holds.
bool waitsForALock(pid_t process);

// Waits (up to a generous bound, a minute) until `done()`; false if it never was.
bool waitFor(const std::function<bool()>& done);
// Waits until `signal`, sent to the process, is no longer pending for it: taken, or the process has ended; false if
// neither came.
bool waitUntilTaken(pid_t process, int signal);

// What a command says last of an interrupt that came once its files were in place (SIGINT, SIGTERM or SIGHUP):
// "interrupted by SIGINT after the files were in place", without the line's end.
std::string lateInterruptNote(int signal);

}  // namespace qvtest
