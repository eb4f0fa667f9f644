// A command interrupted by signals: whatever signals come, and however many, on whichever thread, it removes what
// it made and ends by the first; a signal during the commit waits for its end, however long; once its files are in
// place it ends as it would have, and says the interrupt came after. Threads that stage files while the cleanup
// runs are gated, not timed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <stdexcept>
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
using qvtest::waitUntilTaken;

// The cleanup of an output set, with something done just before and after it: what an interrupt removes while it
// lives.
class ObservedCleanup : public cli::Interruptible {
public:
    ObservedCleanup(cli::OutputFiles& files, std::function<void()> before, std::function<void()> after = {})
        : files_(files), before_(std::move(before)), after_(std::move(after)) {
        cli::InterruptCleanup::Hold hold;
        hold.protect(*this);
    }
    ~ObservedCleanup() {
        cli::InterruptCleanup::Hold hold;
        hold.unprotect(*this);
    }
    void removeWhatWasMade() noexcept override {
        if (before_) before_();
        files_.removeWhatWasMade();
        if (after_) after_();
    }

private:
    cli::OutputFiles& files_;
    std::function<void()> before_, after_;
};

// A command's thread once its work is done: the signal ends the program meanwhile.
[[noreturn]] void waitForTheEnd() {
    for (;;) ::pause();
}

// A handler such as PoCL's compiler puts in front of the program's as it loads: installed to reset itself as it runs
// (SA_RESETHAND, SA_NODEFER), it cleans up after itself (meanwhile, here, a second signal of the kind comes), then
// puts back the handler it found and raises the signal again.
struct sigaction foundBeforeTheLibrary[NSIG];

void librarysHandler(int signal) {
    qvtest::faults::signalThisProcess(signal);
    ::sigaction(signal, &foundBeforeTheLibrary[signal], nullptr);
    ::raise(signal);
}

void putALibrarysHandlerInFront(int signal) {
    struct sigaction library {};
    library.sa_handler = librarysHandler;
    library.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&library.sa_mask);
    ::sigaction(signal, &library, &foundBeforeTheLibrary[signal]);
}

// A commit of the three files of `pattern` in a child process, held after its first file is in place until resumed:
// the child stages them, does `beforeCommit`, commits them with `plan` armed, and exits with what `afterCommit`
// returns, or 1 if the commit failed.
class HeldCommit {
public:
    HeldCommit(const std::string& pattern, Plan plan, const std::function<void()>& beforeCommit,
               const std::function<int()>& afterCommit) {
        for (int* fds : {paused_, resume_}) {
            if (pipe(fds) != 0) throw std::runtime_error("cannot make a pipe");
        }
        plan.pauseAtStep = 2;
        plan.pausedFd = paused_[1];
        plan.resumeFd = resume_[0];
        child_ = qvtest::startChild([&] {
            cli::InterruptCleanup::install();
            cli::OutputFiles files({{pattern, 0, 3}});
            for (long i = 0; i < 3; ++i) files.stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
            beforeCommit();
            qvtest::faults::arm(plan);
            if (!qvtest::failureOf([&] { files.commit(); }).empty()) return 1;
            return afterCommit();
        });
        char byte = 0;
        if (read(paused_[0], &byte, 1) != 1) throw std::runtime_error("the commit never came to its pause");
    }
    ~HeldCommit() {
        for (int* fds : {paused_, resume_}) {
            close(fds[0]);
            close(fds[1]);
        }
    }
    HeldCommit(const HeldCommit&) = delete;
    HeldCommit& operator=(const HeldCommit&) = delete;

    pid_t child() const { return child_; }
    // Lets the commit go on, and waits for the child's end.
    ChildEnd resume() {
        const char byte = 'r';
        if (write(resume_[1], &byte, 1) != 1) throw std::runtime_error("cannot resume the commit");
        return qvtest::waitForChild(child_);
    }

private:
    int paused_[2];
    int resume_[2];
    pid_t child_;
};

class InterruptCleanupTest : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
    std::string pattern() const { return at("new/f_%d.png").string(); }
    // The three files of the pattern hold the new frames, and nothing hidden is left beside them.
    void expectEveryFileNew() const {
        for (const char* name : {"new/f_0.png", "new/f_1.png", "new/f_2.png"}) {
            EXPECT_EQ(qvtest::shadeOf(at(name)), 128 / 255.0f) << name;
        }
        EXPECT_EQ(qvtest::hiddenNamesIn(at("new")), std::vector<std::string>{});
    }
};

// Ctrl-C, then a closed terminal's SIGHUP or a SIGTERM while the first cleanup runs, once hung the run for good:
// the second entered the handler beneath the first and waited for it. Here the second comes from inside the
// cleanup, on the thread that runs it: the interrupt thread, or the command's as a hold ends.
TEST_F(InterruptCleanupTest, ASecondSignalDuringTheCleanupNeitherHangsNorKeepsTheFiles) {
    const std::pair<int, int> pairs[] = {{SIGINT, SIGTERM}, {SIGINT, SIGHUP}, {SIGTERM, SIGINT}, {SIGHUP, SIGHUP}};
    for (const auto& [first, second] : pairs) {
        for (const bool underHold : {false, true}) {
            const std::string context = std::string(strsignal(first)) + ", then " + strsignal(second) +
                                        (underHold ? ", the first while a hold lasts" : "");
            const ChildEnd end = qvtest::inChild([&, first = first, second = second]() -> int {
                cli::InterruptCleanup::install();
                cli::OutputFiles files({{pattern(), 0, 3}});
                files.stage(0, qvtest::frameOfShade(128 / 255.0f), 8);
                const ObservedCleanup observed(files, [second = second] { qvtest::faults::signalThisProcess(second); });
                if (underHold) {
                    const cli::InterruptCleanup::Hold hold;
                    qvtest::faults::signalThisProcess(first);
                } else {
                    qvtest::faults::signalThisProcess(first);
                }
                waitForTheEnd();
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
    const ChildEnd end = qvtest::inChild([&]() -> int {
        cli::InterruptCleanup::install();
        qvtest::faults::arm({.signalAtStep = 1, .signal = SIGTERM});
        const cli::OutputFiles files({{pattern(), 0, 3}});
        waitForTheEnd();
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
            cli::InterruptCleanup::install();
            cli::OutputFiles files({{pattern(), 0, 3}});
            for (long i = 0; i < 3; ++i) files.stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
            qvtest::faults::arm(plan);
            try {
                files.commit();
            } catch (const std::exception&) {
                return 1;
            }
            return cli::InterruptCleanup::lateInterruptNote() == "interrupted by SIGINT after the files were in place"
                       ? 0
                       : 2;
        });
    };
    // The commit completes: the run goes on and says so.
    const ChildEnd completed = commitInterrupted({.signalAtStep = 2, .signal = SIGINT});
    EXPECT_EQ(completed.signal, 0);
    EXPECT_EQ(completed.status, 0);
    expectEveryFileNew();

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
        cli::InterruptCleanup::install();
        cli::OutputFiles files({{pattern(), 0, 3}});
        auto& gate = qvtest::faults::stagedFileGate();
        // The cleanup lets the staging thread go on, and waits until it has made its file or will never make it.
        const ObservedCleanup observed(files, {}, [&gate] {
            gate.release.store(true);
            waitUntil([&gate] { return gate.passed.load(); });
        });
        gate.hold.store(true);
        std::thread staging([&] { files.stage(0, qvtest::frameOfShade(128 / 255.0f), 8); });
        waitUntil([&gate] { return gate.waiting.load(); });
        qvtest::faults::signalThisProcess(SIGTERM);
        gate.release.store(true);
        staging.join();
        waitForTheEnd();
    });
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_FALSE(fs::exists(at("new")));
}

// Once the cleanup has begun, a thread that comes to stage a file is held for good: nothing is made that the
// cleanup would miss.
TEST_F(InterruptCleanupTest, NoFileIsStagedOnceTheCleanupHasBegun) {
    const ChildEnd end = qvtest::inChild([&]() -> int {
        cli::InterruptCleanup::install();
        cli::OutputFiles files({{pattern(), 0, 3}});
        std::atomic<bool> go{false};
        auto& gate = qvtest::faults::stagedFileGate();
        // Once it has removed what was made, the cleanup lets the staging thread come, and waits until the thread
        // has made its file or is held.
        const ObservedCleanup observed(files, {}, [&] {
            go.store(true);
            waitUntil([&] { return gate.passed.load() || cli::InterruptCleanup::refusedHolds() == 1; });
        });
        std::thread staging([&] {
            waitUntil([&] { return go.load(); });
            files.stage(1, qvtest::frameOfShade(128 / 255.0f), 8);
        });
        qvtest::faults::signalThisProcess(SIGTERM);
        staging.join();
        waitForTheEnd();
    });
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_FALSE(fs::exists(at("new")));
}


// A signal taken on another thread as the commit runs once waited a second at most for it, then removed files and
// ended the run with some names new, some old and files kept aside for good. Here the commit is paused after its
// first file, far longer than that second, and the signal comes on a thread of the command's own: the run waits,
// then ends as it would have, and says so.
TEST_F(InterruptCleanupTest, ASignalOnAnyThreadDuringACommitWaitsForItsEndHoweverLong) {
    fs::create_directories(at("new"));
    std::ofstream(at("new/f_1.png")) << "old 1";
    int paused[2], resume[2], signalNow[2], raised[2];
    for (int* fds : {paused, resume, signalNow, raised}) ASSERT_EQ(pipe(fds), 0);
    const pid_t child = qvtest::startChild([&] {
        cli::InterruptCleanup::install();
        cli::OutputFiles files({{pattern(), 0, 3}});
        for (long i = 0; i < 3; ++i) files.stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
        std::thread signaller([&] {
            char byte = 0;
            if (::read(signalNow[0], &byte, 1) != 1) return;
            qvtest::faults::signalThisProcess(SIGTERM);  // from this thread
            (void)!::write(raised[1], &byte, 1);
        });
        qvtest::faults::arm({.pauseAtStep = 2, .pausedFd = paused[1], .resumeFd = resume[0]});
        files.commit();
        signaller.join();
        return cli::InterruptCleanup::lateInterruptNote() == "interrupted by SIGTERM after the files were in place"
                   ? 0
                   : 2;
    });
    char byte = 0;
    ASSERT_EQ(read(paused[0], &byte, 1), 1);
    ASSERT_EQ(write(signalNow[1], &byte, 1), 1);
    ASSERT_EQ(read(raised[0], &byte, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(qvtest::hasEnded(child)) << "the run ended in the middle of its commit";
    ASSERT_EQ(write(resume[1], &byte, 1), 1);
    const ChildEnd end = qvtest::waitForChild(child);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, 0);
    expectEveryFileNew();
    for (int* fds : {paused, resume, signalNow, raised}) {
        close(fds[0]);
        close(fds[1]);
    }
}

// A render on OpenCL once ended by the signal's default action, half committed, when two signals of one kind came
// close together: the handler that PoCL's compiler had put in front of the program's reset itself as it ran. Here
// such a handler is put in front once the files are staged, and two signals of one kind come back to back while the
// commit is held after its first file (and a third while the handler would run): no handler runs, the commit ends,
// and the run says the interrupt came after.
TEST_F(InterruptCleanupTest, NoLibrarysHandlerRunsForSignalsThatComeBackToBackDuringACommit) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(at("new"));
        fs::create_directories(at("new"));
        std::ofstream(at("new/f_1.png")) << "old 1";
        HeldCommit commit(
            pattern(), {}, [signal] { putALibrarysHandlerInFront(signal); },
            [signal] { return cli::InterruptCleanup::lateInterruptNote() == qvtest::lateInterruptNote(signal) ? 0 : 2; });
        kill(commit.child(), signal);
        kill(commit.child(), signal);
        waitUntilTaken(commit.child(), signal);
        const ChildEnd end = commit.resume();
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.status, 0);
        expectEveryFileNew();
    }
}

// Of several signals of different kinds during a commit, the first counts: it is the one said once the files are in
// place, and the one that ends the run when the commit fails. The signals come one after another while the commit is
// held after its first file, each taken before the next is sent.
TEST_F(InterruptCleanupTest, OfSeveralSignalsDuringACommitTheFirstCounts) {
    for (const bool commitFails : {false, true}) {
        SCOPED_TRACE(commitFails ? "the commit fails" : "the commit completes");
        fs::remove_all(at("new"));
        fs::create_directories(at("new"));
        std::ofstream(at("new/f_1.png")) << "old 1";
        HeldCommit commit(
            pattern(), {.failAtStep = commitFails ? 3 : 0, .failure = EIO}, [] {},
            [] { return cli::InterruptCleanup::lateInterruptNote() == qvtest::lateInterruptNote(SIGTERM) ? 0 : 2; });
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            kill(commit.child(), signal);
            waitUntilTaken(commit.child(), signal);
        }
        const ChildEnd end = commit.resume();
        if (commitFails) {
            EXPECT_EQ(end.signal, SIGTERM);
            EXPECT_EQ(qvtest::namesIn(at("new")), std::vector<std::string>{"f_1.png"});
        } else {
            EXPECT_EQ(end.signal, 0);
            EXPECT_EQ(end.status, 0);
            expectEveryFileNew();
        }
    }
}

// No handler runs for the interrupt signals even as the program ends by one: here a library's handler that would keep
// the program going (it only returns) is in front when the signal comes, before the files are in place. The program
// ends by the signal's default action, with what it made removed.
TEST_F(InterruptCleanupTest, NoLibrarysHandlerRunsAsTheProgramEndsByTheSignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const ChildEnd end = qvtest::inChild([&]() -> int {
            cli::InterruptCleanup::install();
            cli::OutputFiles files({{pattern(), 0, 3}});
            files.stage(0, qvtest::frameOfShade(128 / 255.0f), 8);
            struct sigaction keepsGoing {};
            keepsGoing.sa_handler = [](int) {};
            sigemptyset(&keepsGoing.sa_mask);
            ::sigaction(signal, &keepsGoing, nullptr);
            qvtest::faults::signalThisProcess(signal);
            waitForTheEnd();
        });
        EXPECT_EQ(end.signal, signal);
        EXPECT_FALSE(end.hung);
        EXPECT_FALSE(fs::exists(at("new")));
    }
}

// A signal ignored when the program starts (nohup's SIGHUP, a background job's SIGINT) once took effect when a
// library put a handler of its own in its place. Here such a handler is put in front, and the signal comes before
// the files are in place (a hold ends after it, so that it is taken then) and again during the commit: the run goes
// on to its end as if nothing had come.
TEST_F(InterruptCleanupTest, ASignalIgnoredAtTheStartStaysWithoutEffectWhateverHandlerIsPutInItsPlace) {
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(at("new"));
        const ChildEnd end = qvtest::inChild([&] {
            ::signal(signal, SIG_IGN);
            cli::InterruptCleanup::install();
            cli::OutputFiles files({{pattern(), 0, 3}});
            putALibrarysHandlerInFront(signal);
            qvtest::faults::signalThisProcess(signal);
            { const cli::InterruptCleanup::Hold hold; }
            for (long i = 0; i < 3; ++i) files.stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
            qvtest::faults::arm({.signalAtStep = 2, .signal = signal});
            files.commit();
            return cli::InterruptCleanup::lateInterruptNote().empty() ? 0 : 2;
        });
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.status, 0);
        expectEveryFileNew();
    }
}

// Once the files were in place, the command gave its handlers back before it ended, and a signal in its last
// moments killed it with the new files in place. Here the signal comes after the command has had its last word.
TEST_F(InterruptCleanupTest, ASignalOnceTheFilesAreInPlaceIsOnlyNotedUntilTheProcessEnds) {
    const fs::path said = at("standard error");
    const ChildEnd end = qvtest::inChild([&] {
        const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, 2) != 2) return 3;
        cli::InterruptCleanup::install();
        {
            cli::OutputFiles files({{pattern(), 0, 1}});
            files.stage(0, qvtest::frameOfShade(128 / 255.0f), 8);
            files.commit();
        }
        if (!cli::InterruptCleanup::lateInterruptNote().empty()) return 2;
        qvtest::faults::signalThisProcess(SIGINT);
        waitUntil([] { return cli::InterruptCleanup::signalAfterFilesInPlace() == SIGINT; });
        return 0;
    });
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(qvtest::shadeOf(at("new/f_0.png")), 128 / 255.0f);
    EXPECT_EQ(qvtest::readText(said), "interrupted by SIGINT after the files were in place\n");
}

// Without output files in its care (before any are made, after some were made and removed uncommitted, after a
// commit that failed and took its files back) the program ends by the signal, as one that took no interest in it,
// whether the interrupt thread takes the signal or the command's thread does as a hold ends (the interrupt thread is
// held then, before it ever waits for one). Once, a version that dropped such a signal went on, and said at its end
// that the interrupt came after the files were in place.
TEST_F(InterruptCleanupTest, ASignalWhileNoFilesAreInItsCareEndsTheProgramByIt) {
    const std::pair<std::string, std::function<void()>> moments[] = {
        {"before any output files", [] {}},
        {"after output files that were never committed",
         [&] {
             cli::OutputFiles files({{pattern(), 0, 3}});
             files.stage(0, qvtest::frameOfShade(128 / 255.0f), 8);
         }},
        {"after a commit that failed",
         [&] {
             cli::OutputFiles files({{pattern(), 0, 3}});
             for (long i = 0; i < 3; ++i) files.stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
             qvtest::faults::arm({.failAtStep = 3, .failure = EIO});
             qvtest::failureOf([&] { files.commit(); });
         }},
    };
    for (const auto& [moment, before] : moments) {
        for (const bool threadHeld : {false, true}) {
            SCOPED_TRACE(moment + (threadHeld ? ", taken as a hold ends" : ""));
            fs::create_directories(at("new"));
            std::ofstream(at("new/f_1.png")) << "old 1";
            const ChildEnd end = qvtest::inChild([&, &before = before] {
                qvtest::faults::eventWaitGate().hold.store(threadHeld);
                cli::InterruptCleanup::install();
                before();
                qvtest::faults::signalThisProcess(SIGTERM);
                { const cli::InterruptCleanup::Hold hold; }  // acts on the signal, if the interrupt thread has not
                return 0;
            });
            EXPECT_EQ(end.signal, SIGTERM);
            EXPECT_EQ(qvtest::namesIn(at("new")), std::vector<std::string>{"f_1.png"});
            EXPECT_EQ(qvtest::readText(at("new/f_1.png")), "old 1");
            fs::remove_all(at("new"));
        }
    }
}

// As the program exits, it acts once more on the signals that came: one that the interrupt thread has not taken (it
// is held here before it ever waits for one) is noted once the files are in place, or else ends the program by the
// signal with what it made removed; and a noted signal that the command did not say is said.
TEST_F(InterruptCleanupTest, AsTheProgramExitsASignalThatCameIsActedOnAndANotedOneSaid) {
    struct Case {
        const char* what;
        bool threadHeld;
        bool committed;
        int signal;  // that ends the program, or 0
        std::string said;
    };
    const Case cases[] = {
        {"noted by the interrupt thread, never said by the command", false, true, 0,
         qvtest::lateInterruptNote(SIGINT) + "\n"},
        {"taken as the program exits, the files in place", true, true, 0, qvtest::lateInterruptNote(SIGINT) + "\n"},
        {"taken as the program exits, the files not in place", true, false, SIGINT, ""},
    };
    const fs::path said = at("standard error");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildEnd end = qvtest::inChild([&] {
            const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || ::dup2(err, 2) != 2) return 3;
            qvtest::faults::eventWaitGate().hold.store(c.threadHeld);
            cli::InterruptCleanup::install();
            auto* files = new cli::OutputFiles({{pattern(), 0, 3}});  // left to the exit, as a command's may be
            for (long i = 0; i < 3; ++i) files->stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
            if (c.committed) files->commit();
            qvtest::faults::signalThisProcess(SIGINT);
            if (!c.threadHeld) waitUntil([] { return cli::InterruptCleanup::signalAfterFilesInPlace() == SIGINT; });
            std::exit(0);
        });
        EXPECT_EQ(end.signal, c.signal);
        EXPECT_EQ(end.status, c.signal == 0 ? 0 : -1);
        EXPECT_EQ(qvtest::readText(said), c.said);
        if (c.committed) {
            expectEveryFileNew();
        } else {
            EXPECT_FALSE(fs::exists(at("new")));
        }
        fs::remove_all(at("new"));
    }
}

// A signal sent to one thread by its id (tgkill), rather than to the process, is taken only by that thread as it acts
// on signals, and counts as having come then: sent to the command's thread before its commit, it is taken as the
// commit begins, and only noted once the files are in place; sent to a thread that never acts on signals (a
// library's), it is never taken.
TEST_F(InterruptCleanupTest, ASignalSentToOneThreadIsTakenOnlyByThatThreadAsItActsOnSignals) {
    for (const bool toTheCommandsThread : {true, false}) {
        SCOPED_TRACE(toTheCommandsThread ? "to the command's thread" : "to a library's thread");
        fs::remove_all(at("new"));
        const ChildEnd end = qvtest::inChild([&] {
            cli::InterruptCleanup::install();
            cli::OutputFiles files({{pattern(), 0, 3}});
            for (long i = 0; i < 3; ++i) files.stage(i, qvtest::frameOfShade(128 / 255.0f), 8);
            std::atomic<pid_t> librarysThread{0};
            std::atomic<bool> done{false};
            std::thread library([&] {
                librarysThread.store(::gettid());
                waitUntil([&] { return done.load(); });
            });
            waitUntil([&] { return librarysThread.load() != 0; });
            ::tgkill(::getpid(), toTheCommandsThread ? ::gettid() : librarysThread.load(), SIGINT);
            files.commit();
            const std::string note = cli::InterruptCleanup::lateInterruptNote();
            done.store(true);
            library.join();
            return note == (toTheCommandsThread ? qvtest::lateInterruptNote(SIGINT) : "") ? 0 : 2;
        });
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.status, 0);
        expectEveryFileNew();
    }
}

}  // namespace
