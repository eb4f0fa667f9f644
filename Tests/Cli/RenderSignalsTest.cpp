// `quorvalline` and the interrupt signals (Ctrl-C's SIGINT, SIGTERM, a closed terminal's SIGHUP), whatever the
// libraries it loads do with them: before its files are in place, even as it waits for its folder's lock, a render
// removes what it made and ends by the signal; once they are in place it ends as it would have and says, once and
// last, that the interrupt came after; a command with no files in its care ends by the signal; a signal ignored when
// it started stays without effect. Each test holds the program at the moment it needs (a full pipe, a FIFO, a folder
// lock, a preloaded hold) rather than racing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

using qvtest::leftovers;
using qvtest::Outcome;
using qvtest::waitForStagedFrame;
using qvtest::waitUntilTaken;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Fills the pipe whose writing end is `fd` to the brim: a write into it then waits until the pipe is read.
void fill(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    fcntl(fd, F_SETFL, flags);
}

std::string readToTheEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    return text;
}

// Whether the process's first thread waits in a write to its descriptor `fd`.
bool writesTo(pid_t pid, int fd) {
    std::istringstream call(qvtest::readText("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number, firstArgument;
    call >> number >> firstArgument;
    return number == "1" && firstArgument == "0x" + std::to_string(fd);
}

// The note's line, as the command says it.
std::string noteOf(int signal) { return qvtest::lateInterruptNote(signal) + "\n"; }

// How often `text` holds `part`.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class RenderSignals : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
};

// Ctrl-C, SIGTERM and a closed terminal's SIGHUP once left hidden frames and new folders behind. On OpenCL and Metal,
// a handler that PoCL's compiler had put in front of the program's reset itself as it ran, so that a second signal of
// the kind, close behind the first, ended a render by the signal's default action with its files left behind.
TEST_F(RenderSignals, InterruptedRendersRemoveWhatTheyMadeAndEndByTheSignal) {
    struct Case {
        const char* framework;
        int signal;
        int times;
        const char* output;
    };
    const Case cases[] = {
        {"cpu", SIGINT, 1, "new/deeper/f_%04d.png"},
        {"cpu", SIGTERM, 1, "new/deeper/f_%04d.png"},
        {"cpu", SIGHUP, 1, "new/deeper/f_%04d.png"},
        {"opencl", SIGTERM, 2, "new/deeper/f_%04d.png"},
        {"opencl", SIGINT, 50, "new/./deeper//../deeper/f_%04d.png"},
        {"metal", SIGHUP, 3, "new/deeper/f_%04d.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.framework) + ", " + strsignal(c.signal) + " " + std::to_string(c.times) + " times");
        qvtest::RunningCommand render({dir.path(), {"render", "--framework", c.framework, "--size", "320x180",
                                                    "--frames", "5000", "--output", c.output}});
        ASSERT_TRUE(waitForStagedFrame(at("new/deeper")));
        const qvtest::HeldFolderLock held(at("new/deeper"));  // whatever the timing, no frame goes in place
        for (int i = 0; i < c.times; ++i) kill(render.pid(), c.signal);
        EXPECT_EQ(render.finish().signal, c.signal);
        EXPECT_FALSE(fs::exists(at("new")));
    }
}

// No handler, the program's or a library's, runs for the interrupt signals: every thread of a GPU render, the ones
// that PoCL and the Metal stand-in start among them, keeps them blocked, and one thread of the program takes them.
TEST_F(RenderSignals, EveryThreadOfAGPURenderKeepsTheInterruptSignalsBlocked) {
    for (const std::string framework : {"opencl", "metal"}) {
        SCOPED_TRACE(framework);
        qvtest::RunningCommand render({dir.path(), {"render", "--framework", framework, "--size", "320x180",
                                                    "--frames", "5000", "--output", "seq/f_%04d.png"}});
        ASSERT_TRUE(waitForStagedFrame(at("seq")));
        const qvtest::HeldFolderLock held(at("seq"));  // the render stays before its commit, whatever the timing
        int threads = 0;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(render.pid()) + "/task")) {
            const uint64_t blocked = qvtest::signalSet(task.path() / "status", "SigBlk");
            for (const int signal : kInterrupts) {
                EXPECT_TRUE(qvtest::hasSignal(blocked, signal)) << "thread " << task.path().filename() << ", "
                                                                << strsignal(signal);
            }
            ++threads;
        }
        EXPECT_GT(threads, 2);
        kill(render.pid(), SIGTERM);
        EXPECT_EQ(render.finish().signal, SIGTERM);
        EXPECT_FALSE(fs::exists(at("seq")));
    }
}

// A render started with SIGHUP ignored (nohup) or SIGINT ignored (a background job) once failed on OpenCL when that
// signal came during the device's set-up: PoCL's compiler put its handler in place of the ignored one, removed its
// temporary file and handed the signal back. Here the signal comes again and again from the start to the end.
TEST_F(RenderSignals, ASignalIgnoredAtTheStartStaysWithoutEffectThroughTheGPUsSetUp) {
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path kernelCache = at("kernels " + std::to_string(signal));  // empty: the kernels are compiled
        fs::create_directory(kernelCache);
        qvtest::Launch launch(dir.path(), {"render", "--size", "64x36", "--frames", "3", "--output", "out/f_%d.png"});
        launch.environment = {{"POCL_CACHE_DIR", kernelCache.string()}};
        launch.ignoredSignals = {signal};
        qvtest::RunningCommand render(launch);
        const fs::path status = "/proc/" + std::to_string(render.pid()) + "/status";
        ASSERT_TRUE(qvtest::waitFor([&] { return qvtest::hasSignal(qvtest::signalSet(status, "SigIgn"), signal); }));
        while (!qvtest::hasEnded(render.pid())) {
            kill(render.pid(), signal);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const Outcome r = render.finish();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(leftovers(at("out")), (std::vector<std::string>{"f_0.png", "f_1.png", "f_2.png"}));
        fs::remove_all(at("out"));
    }
}

// The compiler that the Metal stand-in starts begins as any program expects, whatever the render blocks or ignores:
// no signal blocked, and the interrupt signals and SIGPIPE at their defaults. A program of the test's own, standing
// in for the compiler, says what it began with.
TEST_F(RenderSignals, TheCompilerARenderStartsBeginsWithNoSignalBlockedOrIgnored) {
    const fs::path seen = at("compiler signals");
    qvtest::Launch launch(dir.path(), {"render", "--framework", "metal", "--size", "32x18", "--output", "m.png"});
    launch.environment = {{"QV_METAL_CXX", QV_SIGNAL_STATE_PROBE}, {"QV_SIGNAL_STATE_RECORD", seen.string()}};
    launch.ignoredSignals = {SIGHUP};
    const Outcome r = qvtest::runQuorvalline(launch);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(seen));
    EXPECT_EQ(qvtest::signalSet(seen, "SigBlk"), 0u) << qvtest::readText(seen);
    const uint64_t ignored = qvtest::signalSet(seen, "SigIgn");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        EXPECT_FALSE(qvtest::hasSignal(ignored, signal)) << strsignal(signal);
    }
}

// A signal that comes once the files are in place, before the render has said its last word, must leave it to end
// as it would have, with status 0, saying once, last, that the interrupt came after. Here the render is held at that
// moment every time: its standard error is a full pipe, so that it waits as it says "rendered ...", with its frame
// in place.
TEST_F(RenderSignals, ASignalAsTheRenderSaysItIsDoneIsOnlyNoted) {
    for (const int signal : kInterrupts) {
        SCOPED_TRACE(strsignal(signal));
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
        fill(pipe[1]);
        qvtest::Launch launch(dir.path(), {"render", "--framework", "cpu", "--size", "64x36", "--output", "new.png"});
        launch.standardError = pipe[1];
        qvtest::RunningCommand render(launch);
        close(pipe[1]);
        ASSERT_TRUE(qvtest::waitFor([&] { return writesTo(render.pid(), 2) || qvtest::hasEnded(render.pid()); }));
        EXPECT_EQ(qvtest::readText(at("new.png")).substr(0, 4), "\x89PNG");
        EXPECT_EQ(qvtest::hiddenRenderFiles(dir.path()), std::vector<std::string>{});
        kill(render.pid(), signal);
        std::string said = readToTheEnd(pipe[0]);
        said.erase(0, std::min(said.size(), said.find_first_not_of('\0')));  // the filling
        close(pipe[0]);
        const Outcome r = render.finish();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(said.ends_with(noteOf(signal))) << said;
        EXPECT_EQ(countOf(said, noteOf(signal)), 1u) << said;
        fs::remove(at("new.png"));
    }
}

// Once, a signal in a render's last moments, its files in place, ended it by the signal: its handlers were given back
// before it ended. Here a preloaded library holds the render as it exits, once its last line is said and its own
// exit handlers have run; the signal comes then, and is taken before the render goes on: it ends with status 0,
// saying once, last, that the interrupt came after.
TEST_F(RenderSignals, ASignalOnceTheFilesAreInPlaceIsOnlyNotedUntilTheRunEnds) {
    const std::pair<const char*, int> cases[] = {{"cpu", SIGINT}, {"opencl", SIGTERM}, {"metal", SIGHUP}};
    for (const auto& [framework, signal] : cases) {
        SCOPED_TRACE(std::string(framework) + ", " + strsignal(signal));
        qvtest::Launch launch(dir.path(), {"render", "--framework", framework, "--size", "64x36", "--output", "new.png"});
        qvtest::ProgramHold hold(launch, qvtest::HoldPoint::Exit);
        qvtest::RunningCommand render(launch);
        ASSERT_TRUE(hold.waitUntilHeld()) << "the render ended before its exit";
        EXPECT_EQ(qvtest::readText(at("new.png")).substr(0, 4), "\x89PNG");
        kill(render.pid(), signal);
        EXPECT_TRUE(waitUntilTaken(render.pid(), signal));
        hold.letGo();
        const Outcome r = render.finish();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.err.ends_with(noteOf(signal))) << r.err;
        EXPECT_EQ(countOf(r.err, noteOf(signal)), 1u) << r.err;
        EXPECT_EQ(qvtest::hiddenRenderFiles(dir.path()), std::vector<std::string>{});
        fs::remove(at("new.png"));
    }
}

// Without output files in their care (before a render's are made, in info, after a failed render has taken away
// what it made) the commands end by the signal as a program that took no interest in it would; once, a version that
// dropped such a signal went on and said, falsely, that it came after the files were in place. Each command is held
// at such a moment: a render reading its input from a FIFO that nothing is written into, info writing its listing
// into a full pipe, a failed render saying its error into one. A command that took the signal and went on is let go
// (the FIFO closed, the pipe read) so that it ends.
TEST_F(RenderSignals, ASignalWhileNoFilesAreInTheCommandsCareEndsItByTheSignal) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int heldWriting;  // the standard stream it is held writing to, or 0: held reading the FIFO "input"
        int signal;
    };
    const Case cases[] = {
        {"render reading its input", {"render", "--framework", "cpu", "--input", "input", "--output", "new/f.png"}, 0,
         SIGINT},
        {"info writing its listing", {"info"}, 1, SIGTERM},
        {"a failed render saying so", {"render", "--framework", "cuda", "--size", "32x18", "--output", "new/f.png"}, 2,
         SIGHUP},
    };
    ASSERT_EQ(mkfifo(at("input").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
        fill(pipe[1]);
        qvtest::Launch launch(dir.path(), c.arguments);
        if (c.heldWriting == 1) launch.standardOutput = pipe[1];
        if (c.heldWriting == 2) launch.standardError = pipe[1];
        qvtest::RunningCommand command(launch);
        close(pipe[1]);
        int writer = -1;  // of the FIFO, once the render has opened it to read
        ASSERT_TRUE(qvtest::waitFor([&] {
            if (qvtest::hasEnded(command.pid())) return true;
            if (c.heldWriting != 0) return writesTo(command.pid(), c.heldWriting) && !fs::exists(at("new"));
            writer = open(at("input").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        }));
        kill(command.pid(), c.signal);
        EXPECT_TRUE(waitUntilTaken(command.pid(), c.signal));
        if (writer >= 0) close(writer);
        readToTheEnd(pipe[0]);
        close(pipe[0]);
        const Outcome r = command.finish();
        EXPECT_EQ(r.signal, c.signal) << r.err;
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{"input"});
    }
}

// A render waits for its output folder's lock while another command commits into the folder, or while any program
// holds the lock (`flock -s folder sleep 600`): an interrupt meanwhile ends it at once, by the signal, with nothing
// placed. (Once, a version that began its commit before it had the lock would have waited for the lock to be let
// go, and then placed its frame.) The lock is held until the render has ended, or for a minute.
TEST_F(RenderSignals, ARenderWaitingForItsFoldersLockEndsByTheSignalWithNothingPlaced) {
    fs::create_directory(at("out"));
    std::ofstream(at("out/f.png")) << "an earlier file";
    for (const int lock : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(lock == LOCK_SH ? "a shared lock" : "an exclusive lock, as a commit holds");
        qvtest::HeldFolderLock held(at("out"), lock);
        qvtest::RunningCommand render({dir.path(), {"render", "--framework", "cpu", "--size", "64x36", "--output",
                                                    "out/f.png"}});
        ASSERT_TRUE(qvtest::waitFor([&] { return qvtest::waitsForALock(render.pid()) || qvtest::hasEnded(render.pid()); }));
        kill(render.pid(), SIGINT);
        const bool ended = qvtest::waitFor([&] { return qvtest::hasEnded(render.pid()); });
        held.letGo();
        EXPECT_TRUE(ended) << "the render waited for the lock";
        EXPECT_EQ(render.finish().signal, SIGINT);
        EXPECT_EQ(qvtest::readText(at("out/f.png")), "an earlier file");
        EXPECT_EQ(qvtest::hiddenRenderFiles(at("out")), std::vector<std::string>{});
    }
}

}  // namespace
