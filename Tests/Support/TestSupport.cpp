#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Win32StandIn.h"

namespace qvtest {
namespace fs = std::filesystem;

std::string windowsModulePath() { return QV_WINDOWS_MODULE; }
std::string macModulePath() { return QV_MAC_MODULE; }

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, hence the writable buffer from data().
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The old value is copied at once, as a later setenv or unsetenv may change what getenv's
    // pointer shows.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

StreamCapture::StreamCapture(int fd) : fd_(fd) {
    // Flushing first sends stdio output buffered before the capture to the real stream rather than
    // into the file.
    std::fflush(nullptr);
    // The process id and descriptor in the name keep captures in different processes, or of
    // different streams, apart.
    file_ = fs::temp_directory_path() / ("qvtest-capture-" + std::to_string(getpid()) + "-" + std::to_string(fd));
    const int target = ::open(file_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    // The duplicate of the original descriptor is what text() puts back.
    saved_ = ::dup(fd_);
    ::dup2(target, fd_);
    ::close(target);
}

std::string StreamCapture::text() {
    // Once text_ is set the capture has ended; later calls, the destructor's included, only return
    // the stored text.
    if (!text_) {
        // Stdio output still buffered must reach the file before the descriptor is switched back.
        std::fflush(nullptr);
        ::dup2(saved_, fd_);
        ::close(saved_);
        text_ = readText(file_);
        std::error_code ignored;
        fs::remove(file_, ignored);
    }
    return *text_;
}

StreamCapture::~StreamCapture() { text(); }

DebugOutputCapture::DebugOutputCapture() { qvWin32SetDebugOutputListener(&DebugOutputCapture::receive, this); }
DebugOutputCapture::~DebugOutputCapture() { qvWin32SetDebugOutputListener(nullptr, nullptr); }

void DebugOutputCapture::receive(const char* text, void* context) {
    auto* self = static_cast<DebugOutputCapture*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->texts_.emplace_back(text);
}

// The copy is taken under the lock, so callers read a stable list while more text may arrive.
std::vector<std::string> DebugOutputCapture::texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

std::string DebugOutputCapture::joined() const {
    std::string all;
    for (const std::string& text : texts()) all += text;
    return all;
}

std::vector<std::string> readLines(const fs::path& file) { return linesOf(readText(file)); }

std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t signalSet(const fs::path& statusFile, const std::string& field) {
    for (const std::string& line : readLines(statusFile)) {
        // For "SigBlk:\t0000000000000002", the prefix test matches and stoull skips the tab,
        // reading hex 2.
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return 0;
}

// Bit 1 means signal 2: for set 0x2 and SIGINT, (0x2 >> 1) & 1 gives true.
bool hasSignal(uint64_t set, int signal) { return (set >> (signal - 1)) & 1u; }

bool hasEnded(pid_t child) {
    siginfo_t state{};
    // WNOWAIT leaves the child to be reaped. While it runs, WNOHANG returns 0 with si_pid 0. A
    // failing call, as for a process that is no child, counts as ended.
    return ::waitid(P_PID, id_t(child), &state, WEXITED | WNOHANG | WNOWAIT) != 0 || state.si_pid != 0;
}

bool waitsForALock(pid_t process) {
    // A waiter's line: "1: -> FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
    for (const std::string& line : readLines("/proc/locks")) {
        // The spaces around the id keep process 123 from matching 1234.
        if (line.find("-> FLOCK") != std::string::npos && line.find(" " + std::to_string(process) + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool waitFor(const std::function<bool()>& done) {
    // 6000 tries 10 ms apart give about a minute, plus the time spent in done().
    for (int tries = 0; tries < 6000; ++tries) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool waitUntilTaken(pid_t process, int signal) {
    const fs::path status = "/proc/" + std::to_string(process) + "/status";
    return waitFor([&] { return hasEnded(process) || !hasSignal(signalSet(status, "ShdPnd"), signal); });
}

std::string lateInterruptNote(int signal) {
    // Any signal other than SIGINT or SIGTERM is named SIGHUP.
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    return std::string("interrupted by ") + name + " after the files were in place";
}

std::string withoutTimeStamp(const std::string& line) {
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
    if (!std::regex_search(line, stamp)) throw std::runtime_error("no time stamp: " + line);
    // A 10-character date, a space, 8 characters of time and a space make the 20 characters
    // dropped.
    return line.substr(20);
}

}  // namespace qvtest
