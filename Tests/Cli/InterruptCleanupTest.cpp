// A command interrupted by signals: whatever signals come, and however many, it removes what it made and ends by
// the first; once its files are in place it ends as it would have, and says the interrupt came after. Threads that
// stage files while the cleanup runs are gated, not timed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "FileCallFaults.h"
#include "InterruptCleanup.h"
#include "OutputFiles.h"
#include "OutputFixtures.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;
using qvtest::ChildEnd;
using qvtest::faults::Plan;
using qvtest::faults::waitUntil;

// The cleanup of an output set, with something done just before and after it (in the signal handler): what an
// interrupt removes while it lives.
class ObservedCleanup : public cli::Interruptible {
public:
    ObservedCleanup(cli::OutputFiles& files, std::function<void()> before, std::function<void()> after = {})
        : files_(files), before_(std::move(before)), after_(std::move(after)) {
        cli::InterruptCleanup::protect(*this);
    }
    ~ObservedCleanup() { cli::InterruptCleanup::unprotect(*this); }
    void removeWhatWasMade() noexcept override {
        if (before_) before_();
        files_.removeWhatWasMade();
        if (after_) after_();
    }

private:
    cli::OutputFiles& files_;
    std::function<void()> before_, after_;
};

class InterruptCleanupTest : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
    std::string pattern() const { return at("new/f_%d.png").string(); }
};

// Ctrl-C, then a closed terminal's SIGHUP or a SIGTERM while the first cleanup runs, once hung the run for good:
// the second entered the handler beneath the first and waited for it. Here the second comes from inside the
// cleanup, on its own thread, as the handler runs it and as the end of a hold runs it.
TEST_F(InterruptCleanupTest, ASecondSignalDuringTheCleanupNeitherHangsNorKeepsTheFiles) {
    const std::pair<int, int> pairs[] = {{SIGINT, SIGTERM}, {SIGINT, SIGHUP}, {SIGTERM, SIGINT}, {SIGHUP, SIGHUP}};
    for (const auto& [first, second] : pairs) {
        for (const bool underHold : {false, true}) {
            const std::string context = std::string(strsignal(first)) + ", then " + strsignal(second) +
                                        (underHold ? ", the first while a hold lasts" : "");
            const ChildEnd end = qvtest::inChild([&, first = first, second = second] {
                const cli::InterruptCleanup cleanup;
                cli::OutputFiles files({{pattern(), 0, 3}});
                files.stage(0, qvtest::frameOfShade(128 / 255.0f), 8);
                const ObservedCleanup observed(files, [second = second] { ::raise(second); });
                if (underHold) {
                    const cli::InterruptCleanup::Hold hold;
                    ::raise(first);
                } else {
                    ::raise(first);
                }
                return 0;
            });
            EXPECT_FALSE(end.hung) << context;
            EXPECT_EQ(end.signal, first) << context;
            EXPECT_FALSE(fs::exists(at("new"))) << context;
        }
    }
}

// Once, a signal that came while a command made its output folders and lock, before its cleanup was in place,
// ended it with them left behind. Here the signal comes as the output files remove an ended run's file from the
// folder, after making their lock there.
TEST_F(InterruptCleanupTest, ASignalWhileTheOutputFilesAreMadeRemovesThem) {
    fs::create_directories(at("new"));
    std::ofstream(at("new/.quorvalline-11-0000000a-0.part")) << "";
    const ChildEnd end = qvtest::inChild([&] {
        const cli::InterruptCleanup cleanup;
        qvtest::faults::arm({.signalAtStep = 1, .signal = SIGTERM});
        const cli::OutputFiles files({{pattern(), 0, 3}});
        return 0;
    });
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(qvtest::namesIn(at("new")), std::vector<std::string>{});
}

// Once, a signal during the commit ended the run as interrupted although every new file was in place.
TEST_F(InterruptCleanupTest, ASignalDuringACommitIsToldAfterTheFilesOrEndsTheRunWithNothingChanged) {
    fs::create_directories(at("new"));
    std::ofstream(at("new/f_1.png")) << "old 1";
    const auto commitInterrupted = [&](const Plan& plan) {
        return qvtest::inChild([&] {
            const cli::InterruptCleanup cleanup;
            cli::OutputFiles files({{pattern(), 0, 3}});
            for (long i = 0; i < 3; ++i) files.stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
            qvtest::faults::arm(plan);
            try {
                files.commit();
            } catch (const std::exception&) {
                return 1;
            }
            return cleanup.lateInterruptNote() == "interrupted by SIGINT after the files were in place" ? 0 : 2;
        });
    };
    // The commit completes: the run goes on and says so.
    const ChildEnd completed = commitInterrupted({.signalAtStep = 2, .signal = SIGINT});
    EXPECT_EQ(completed.signal, 0);
    EXPECT_EQ(completed.status, 0);
    for (const char* name : {"new/f_0.png", "new/f_1.png", "new/f_2.png"}) {
        EXPECT_EQ(qvtest::shadeOf(at(name)), 128 / 255.0f) << name;
    }
    EXPECT_EQ(qvtest::hiddenNamesIn(at("new")), std::vector<std::string>{});

    // The commit fails: what it placed is taken back, and the run ends by the signal.
    fs::remove_all(at("new"));
    fs::create_directories(at("new"));
    std::ofstream(at("new/f_1.png")) << "old 1";
    const ChildEnd failed = commitInterrupted({.signalAtStep = 1, .signal = SIGINT, .failAtStep = 3, .failure = EIO});
    EXPECT_EQ(failed.signal, SIGINT);
    EXPECT_EQ(qvtest::namesIn(at("new")), std::vector<std::string>{"f_1.png"});
    EXPECT_EQ(qvtest::readText(at("new/f_1.png")), "old 1");
}

// A file being staged when the interrupt comes is counted and made under a hold, which the cleanup waits for: it
// is removed. (Without the hold, the cleanup ran before the file was made, and the file stayed.)
TEST_F(InterruptCleanupTest, AFileBeingStagedWhenTheInterruptComesIsRemoved) {
    const ChildEnd end = qvtest::inChild([&]() -> int {
        const cli::InterruptCleanup cleanup;
        cli::OutputFiles files({{pattern(), 0, 3}});
        auto& gate = qvtest::faults::stagedFileGate();
        // The cleanup lets the staging thread go on, and waits until it has made its file or will never make it.
        const ObservedCleanup observed(files, {}, [&gate] {
            gate.release.store(true);
            waitUntil([&gate] { return gate.created.load(); });
        });
        gate.hold.store(true);
        std::thread staging([&] { files.stage(0, qvtest::frameOfShade(128 / 255.0f), 8); });
        waitUntil([&gate] { return gate.waiting.load(); });
        ::raise(SIGTERM);
        gate.release.store(true);
        staging.join();
        for (;;) ::pause();  // the signal ends the process once the hold ends
    });
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_FALSE(fs::exists(at("new")));
}

// Once the cleanup has begun, a thread that comes to stage a file is held for good: nothing is made that the
// cleanup would miss.
TEST_F(InterruptCleanupTest, NoFileIsStagedOnceTheCleanupHasBegun) {
    const ChildEnd end = qvtest::inChild([&] {
        const cli::InterruptCleanup cleanup;
        cli::OutputFiles files({{pattern(), 0, 3}});
        std::atomic<bool> go{false};
        auto& gate = qvtest::faults::stagedFileGate();
        // Once it has removed what was made, the cleanup lets the staging thread come, and waits until the thread
        // has made its file or is held.
        const ObservedCleanup observed(files, {}, [&] {
            go.store(true);
            waitUntil([&] { return gate.created.load() || cli::InterruptCleanup::refusedHolds() == 1; });
        });
        std::thread staging([&] {
            waitUntil([&] { return go.load(); });
            files.stage(1, qvtest::frameOfShade(128 / 255.0f), 8);
        });
        ::raise(SIGTERM);
        staging.join();
        return 0;
    });
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_FALSE(fs::exists(at("new")));
}

}  // namespace
