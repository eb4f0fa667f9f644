// `quorvalline render` and the interrupt signals (Ctrl-C's SIGINT, SIGTERM, a closed terminal's SIGHUP), whatever the
// libraries it loads do with them: before its files are in place a render removes what it made and ends by the
// signal; once they are in place it ends as it would have and says the interrupt came after; a signal ignored when it
// started stays without effect.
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

// Whether the process's first thread waits in a write to its standard error.
bool writesToStandardError(pid_t pid) {
    std::istringstream call(qvtest::readText("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number, fd;
    call >> number >> fd;
    return number == "1" && fd == "0x2";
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
// no signal blocked, and the interrupt signals and SIGPIPE at their defaults.
TEST_F(RenderSignals, TheCompilerARenderStartsBeginsWithNoSignalBlockedOrIgnored) {
    const fs::path compiler = at("c++"), seen = at("compiler signals");
    std::ofstream(compiler) << "#!/bin/sh\ngrep -E '^Sig(Blk|Ign):' /proc/self/status > '" << seen.string()
                            << "'\nexec c++ \"$@\"\n";
    fs::permissions(compiler, fs::perms::owner_all);
    qvtest::Launch launch(dir.path(), {"render", "--framework", "metal", "--size", "32x18", "--output", "m.png"});
    launch.environment = {{"QV_METAL_CXX", compiler.string()}};
    launch.ignoredSignals = {SIGHUP};
    const Outcome r = qvtest::runQuorvalline(launch);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(seen));
    EXPECT_EQ(qvtest::signalSet(seen, "SigBlk"), 0u);
    const uint64_t ignored = qvtest::signalSet(seen, "SigIgn");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        EXPECT_FALSE(qvtest::hasSignal(ignored, signal)) << strsignal(signal);
    }
}

// A signal that comes once the files are in place, before the render has said its last word, must leave it to end
// as it would have, with status 0, saying the interrupt came after. Here the render is held at that moment every
// time: its standard error is a full pipe, so that it waits as it says "rendered ...", with its frame in place.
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
        ASSERT_TRUE(qvtest::waitFor([&] { return writesToStandardError(render.pid()) || qvtest::hasEnded(render.pid()); }));
        EXPECT_EQ(qvtest::readText(at("new.png")).substr(0, 4), "\x89PNG");
        EXPECT_EQ(qvtest::hiddenRenderFiles(dir.path()), std::vector<std::string>{});
        kill(render.pid(), signal);
        std::string said = readToTheEnd(pipe[0]);
        said.erase(0, std::min(said.size(), said.find_first_not_of('\0')));  // the filling
        close(pipe[0]);
        const Outcome r = render.finish();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0);
        const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
        EXPECT_TRUE(said.ends_with("interrupted by " + name + " after the files were in place\n")) << said;
        fs::remove(at("new.png"));
    }
}

// Once, a signal in a render's last moments, its files in place, ended it by the signal (36 runs of 40): its
// handlers were given back before it ended. Here the render is stopped as it says its last line, and the signal
// comes before it goes on. (A render that has ended by the time it is to be stopped cannot take a signal: that
// round tells nothing.)
TEST_F(RenderSignals, ASignalOnceTheFilesAreInPlaceIsOnlyNotedUntilTheRunEnds) {
    constexpr int kCaught = 3;
    int caught = 0;
    for (int round = 0; round < 20 && caught < kCaught; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
        qvtest::Launch launch(dir.path(), {"render", "--size", "64x36", "--output", "new.png"});
        launch.standardError = pipe[1];
        qvtest::RunningCommand render(launch);
        close(pipe[1]);
        std::string said;
        bool stopped = false;
        char buffer[256];
        for (ssize_t read = 0; (read = ::read(pipe[0], buffer, sizeof(buffer))) > 0;) {
            const bool lastLineCame = said.find("the plug-in's log: ") == std::string::npos;
            said.append(buffer, size_t(read));
            if (!lastLineCame || said.find("the plug-in's log: ") == std::string::npos) continue;
            kill(render.pid(), SIGSTOP);
            siginfo_t state{};
            ASSERT_EQ(waitid(P_PID, id_t(render.pid()), &state, WSTOPPED | WEXITED | WNOWAIT), 0);
            stopped = state.si_code == CLD_STOPPED;
            if (!stopped) continue;
            kill(render.pid(), SIGINT);
            kill(render.pid(), SIGCONT);
        }
        close(pipe[0]);
        const Outcome r = render.finish();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(qvtest::readText(at("new.png")).substr(0, 4), "\x89PNG");
        fs::remove(at("new.png"));
        if (!stopped) continue;
        ++caught;
        EXPECT_NE(said.find("interrupted by SIGINT after the files were in place\n"), std::string::npos) << said;
    }
    EXPECT_EQ(caught, kCaught);
}

}  // namespace
