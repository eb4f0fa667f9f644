// Putting a command's files in place when it is ended at any moment, when commands write into one folder at once,
// and when the files it replaces are another user's: every final name holds its earlier file or its new one, and no
// copy of a replaced file is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <pwd.h>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "FileCallFaults.h"
#include "OutputFiles.h"
#include "OutputFixtures.h"
#include "RunFiles.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;
using qvtest::ChildEnd;
using qvtest::faults::Plan;

constexpr char kPngStart[] = "\x89PNG";

class OutputCommit : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }

    // Frames 0 to 4 of "kept/f_%d.png": 0, 1 and 3 replace files of an earlier render ("old 0", ...), 2 and 4 are
    // new names.
    static constexpr int kFrames = 5;
    static bool replaces(int frame) { return frame != 2 && frame != 4; }
    std::string finalName(int frame) const { return at("kept/f_" + std::to_string(frame) + ".png").string(); }
    void earlierRender() const {
        fs::create_directories(at("kept"));
        for (int frame = 0; frame < kFrames; ++frame) {
            fs::remove(finalName(frame));
            if (replaces(frame)) std::ofstream(finalName(frame)) << "old " << frame;
        }
    }
    // Stages the frames and commits them with the plan armed; the process's exit status says how it went.
    int commitWith(const Plan& plan, float shade = 128 / 255.0f) const {
        try {
            cli::OutputFiles outputs({{at("kept/f_%d.png").string(), 0, kFrames}});
            for (int frame = 0; frame < kFrames; ++frame) outputs.stage(frame, qvtest::frameOfShade(shade), 8);
            qvtest::faults::arm(plan);
            outputs.commit();
            return 0;
        } catch (const std::exception&) {
            return 1;
        }
    }
    // Each final name holds its earlier file or its new frame; returns which frames are new.
    std::vector<bool> expectOldOrNew(const std::string& context) const {
        std::vector<bool> isNew;
        for (int frame = 0; frame < kFrames; ++frame) {
            const std::string text = fs::exists(finalName(frame)) ? qvtest::readText(finalName(frame)) : "(none)";
            const bool placed = text.starts_with(kPngStart);
            isNew.push_back(placed);
            if (!placed) {
                EXPECT_EQ(text, replaces(frame) ? "old " + std::to_string(frame) : "(none)") << context << ", frame "
                                                                                             << frame;
            }
        }
        return isNew;
    }
    // Whether the command had put every frame in place: its lock says so, or it has ended its commit.
    bool committed() const {
        for (const std::string& name : qvtest::hiddenNamesIn(at("kept"))) {
            if (name.ends_with(".lock") && qvtest::readText(at("kept/" + name)) == "committed\n") return true;
        }
        return qvtest::hiddenNamesIn(at("kept")).empty();
    }
    // The earlier files that are not at their names any more, each once among the files kept aside.
    void expectEveryReplacedFileKept(const std::vector<bool>& isNew, const std::string& context) const {
        std::multiset<std::string> kept;
        for (const std::string& name : qvtest::hiddenNamesIn(at("kept"))) {
            if (name.ends_with(".old")) kept.insert(qvtest::readText(at("kept/" + name)));
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            if (!replaces(frame) || !isNew[size_t(frame)]) continue;
            EXPECT_EQ(kept.count("old " + std::to_string(frame)), 1u) << context << ", frame " << frame;
        }
    }
    // What the next command into the folder does first.
    void removeFilesOfEndedRuns() const {
        const int folder = open(at("kept").c_str(), O_RDONLY | O_DIRECTORY);
        cli::removeFilesOfEndedRuns(folder, geteuid());
        close(folder);
    }
};

// The commit is ended before each of its calls that change a name in turn (as kill -9 would end it), on a file
// system with hard links and swaps, one without hard links (files kept aside are copies), and one without swaps.
TEST_F(OutputCommit, EndedAtAnyStepEachNameHoldsItsOldOrNewFileAndNoReplacedFileIsLost) {
    const std::map<std::string, Plan> fileSystems = {
        {"hard links and swaps", {}}, {"no hard links", {.noSecondNames = true}}, {"no swaps", {.noSwaps = true}}};
    for (const auto& [fileSystem, plan] : fileSystems) {
        for (int step = 1;; ++step) {
            const std::string context = fileSystem + ", ended at step " + std::to_string(step);
            earlierRender();
            Plan ending = plan;
            ending.endAtStep = step;
            const ChildEnd end = qvtest::inChild([&] { return commitWith(ending); });
            ASSERT_TRUE(end.status == qvtest::faults::kEnded || end.status == 0) << context << ": " << end.status;

            const std::vector<bool> isNew = expectOldOrNew(context);
            const bool complete = committed();
            if (!complete) expectEveryReplacedFileKept(isNew, context);
            removeFilesOfEndedRuns();
            EXPECT_EQ(expectOldOrNew(context + ", then cleaned up"), isNew);
            if (!complete) expectEveryReplacedFileKept(isNew, context + ", then cleaned up");
            if (complete) {
                EXPECT_EQ(isNew, std::vector<bool>(kFrames, true)) << context;
            }
            for (const std::string& name : qvtest::hiddenNamesIn(at("kept"))) {
                EXPECT_TRUE(name.ends_with(".old")) << context << ": " << name << " left";
            }
            if (end.status == 0) {
                EXPECT_EQ(isNew, std::vector<bool>(kFrames, true)) << context;
                EXPECT_EQ(qvtest::hiddenNamesIn(at("kept")), std::vector<std::string>{}) << context;
                break;
            }
            fs::remove_all(at("kept"));
        }
        fs::remove_all(at("kept"));
    }
}

// A commit that fails midway takes back what it placed: with another command's commit into the same folder waiting
// for its turn, that one's frames are all in place at the end (once, the failing one put the earlier files back over
// them, and the other still exited 0).
TEST_F(OutputCommit, CommitsIntoOneFolderTakeTurnsSoAFailingOneTakesBackOnlyItsOwnFiles) {
    earlierRender();
    int paused[2], resume[2];
    ASSERT_EQ(pipe(paused), 0);
    ASSERT_EQ(pipe(resume), 0);
    // The first pauses after its first frame is in place, then fails at its next step.
    const pid_t failing = qvtest::startChild([&] {
        return commitWith({.failAtStep = 5, .failure = EIO, .pauseAtStep = 5, .pausedFd = paused[1],
                           .resumeFd = resume[0]},
                          64 / 255.0f);
    });
    char byte = 0;
    ASSERT_EQ(read(paused[0], &byte, 1), 1);
    const pid_t other = qvtest::startChild([&] { return commitWith({}, 192 / 255.0f); });
    // The other waits for the folder's lock (or, were there none, has finished).
    qvtest::faults::waitUntil([&] { return qvtest::waitsForALock(other) || qvtest::hasEnded(other); });
    ASSERT_EQ(write(resume[1], &byte, 1), 1);
    EXPECT_EQ(qvtest::waitForChild(failing).status, 1);
    EXPECT_EQ(qvtest::waitForChild(other).status, 0);
    for (int frame = 0; frame < kFrames; ++frame) EXPECT_EQ(qvtest::shadeOf(finalName(frame)), 192 / 255.0f) << frame;
    EXPECT_EQ(qvtest::hiddenNamesIn(at("kept")), std::vector<std::string>{});
    for (const int fd : {paused[0], paused[1], resume[0], resume[1]}) close(fd);
}

// Once, 4 of 688 renders of one name at once failed with "File exists" or "No such file or directory".
TEST_F(OutputCommit, CommandsWritingOneNameAtOnceAllSucceed) {
    constexpr int kCommands = 8, kRounds = 25;
    std::barrier start(kCommands);
    std::vector<std::string> failures;
    std::mutex mutex;
    std::vector<std::thread> commands;
    for (int c = 0; c < kCommands; ++c) {
        commands.emplace_back([&, c] {
            for (int round = 0; round < kRounds; ++round) {
                start.arrive_and_wait();
                const std::string failure = qvtest::failureOf([&] {
                    cli::OutputFiles outputs({{at("one.png").string()}});
                    outputs.stage(0, qvtest::frameOfShade(float(c) / 255.0f), 8);
                    outputs.commit();
                });
                const std::lock_guard<std::mutex> lock(mutex);
                if (!failure.empty()) failures.push_back(failure);
            }
        });
    }
    for (std::thread& command : commands) command.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(qvtest::namesIn(dir.path()), std::vector<std::string>{"one.png"});
}

// As root, a replaced file of another user's once became root's, which its owner could no longer read.
TEST_F(OutputCommit, AReplacedFileKeepsItsOwnerGroupAndPermissionBitsButNoSetIdBits) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    std::ofstream(at("theirs.png")) << "old";
    ASSERT_EQ(chown(at("theirs.png").c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(at("theirs.png").c_str(), 06640), 0);
    for (const Plan& plan : {Plan{}, Plan{.noSecondNames = true}, Plan{.noSwaps = true}}) {
        const ChildEnd end = qvtest::inChild([&] {
            cli::OutputFiles outputs({{at("theirs.png").string()}});
            outputs.stage(0, qvtest::frameOfShade(128 / 255.0f), 8);
            qvtest::faults::arm(plan);
            outputs.commit();
            return 0;
        });
        ASSERT_EQ(end.status, 0);
        struct stat status {};
        ASSERT_EQ(stat(at("theirs.png").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kNobody);
        EXPECT_EQ(status.st_gid, kNogroup);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_TRUE(qvtest::readText(at("theirs.png")).starts_with(kPngStart));
        ASSERT_EQ(chmod(at("theirs.png").c_str(), 06640), 0);
    }
}

// Two outputs in two folders (the panel's pictures) are one set: a failure at the second takes back the first.
TEST_F(OutputCommit, OutputsInSeveralFoldersGoInPlaceTogetherOrNotAtAll) {
    fs::create_directories(at("a"));
    fs::create_directories(at("b"));
    std::ofstream(at("a/panel.png")) << "old panel";
    std::ofstream(at("b/window.png")) << "old window";
    const auto commitBoth = [&](const Plan& plan) {
        return qvtest::inChild([&] {
            try {
                cli::OutputFiles outputs({{at("a/panel.png").string()}, {at("b/window.png").string()}});
                outputs.stage(0, qvtest::frameOfShade(128 / 255.0f), 8);
                outputs.stage(1, qvtest::frameOfShade(128 / 255.0f), 8);
                qvtest::faults::arm(plan);
                outputs.commit();
                return 0;
            } catch (const std::exception&) {
                return 1;
            }
        });
    };
    // The steps: keep a/panel.png aside, swap it in, remove its second name; keep b/window.png aside, ...
    EXPECT_EQ(commitBoth({.failAtStep = 5, .failure = EIO}).status, 1);
    EXPECT_EQ(qvtest::readText(at("a/panel.png")), "old panel");
    EXPECT_EQ(qvtest::readText(at("b/window.png")), "old window");
    EXPECT_EQ(qvtest::hiddenNamesIn(at("a")), std::vector<std::string>{});
    EXPECT_EQ(qvtest::hiddenNamesIn(at("b")), std::vector<std::string>{});
    EXPECT_EQ(commitBoth({}).status, 0);
    EXPECT_EQ(qvtest::shadeOf(at("a/panel.png")), 128 / 255.0f);
    EXPECT_EQ(qvtest::shadeOf(at("b/window.png")), 128 / 255.0f);
}

// Where a commit's calls break the rule that a file is on disk before it takes a name, and the folder once each of
// the `names` has its file: "" when they keep it. With `copiesKeptAside`, each copy of a replaced file is on disk too before the
// file loses its name.
std::string flushFault(const std::vector<qvtest::faults::Call>& calls, size_t names, ino_t folder,
                       bool copiesKeptAside) {
    std::set<ino_t> flushedSoFar;
    std::map<std::string, std::set<ino_t>> flushedBeforePlacing;  // final name -> what was on disk by then
    size_t lastPlacement = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const qvtest::faults::Call& call = calls[i];
        if (call.call == "fsync") flushedSoFar.insert(call.file);
        if (call.call == "fsync" || call.call == "unlinkat" || call.name.starts_with(".")) continue;
        if (!flushedSoFar.count(call.file)) return call.name + " took a file that was not on disk";
        flushedBeforePlacing[call.name] = flushedSoFar;
        lastPlacement = i;
    }
    if (flushedBeforePlacing.size() != names) return "not every name took its file";
    const auto folderFlush = std::find_if(calls.begin() + long(lastPlacement), calls.end(), [folder](const auto& call) {
        return call.call == "fsync" && call.file == folder;
    });
    if (folderFlush == calls.end()) return "the folder was not flushed once every name had its file";
    if (!copiesKeptAside) return "";
    const std::regex keptAside(R"(\.quorvalline-[0-9]+-[0-9a-f]+-([0-9]+)\.old)");
    for (const qvtest::faults::Call& call : calls) {
        std::smatch frame;
        if (call.call != "unlinkat" || !std::regex_match(call.name, frame, keptAside)) continue;
        if (!flushedBeforePlacing["f_" + frame[1].str() + ".png"].count(call.file)) {
            return "the copy " + call.name + " was not on disk before its file was replaced";
        }
    }
    return "";
}

// Once, no frame was flushed to disk: after a power loss, a name whose old file had been replaced could hold an
// empty or partial file.
TEST_F(OutputCommit, EveryFileIsOnDiskBeforeItTakesANameAndTheFolderOnceAllHave) {
    for (const bool noSecondNames : {false, true}) {
        const std::string context = noSecondNames ? "files kept aside as copies" : "files kept aside by second names";
        earlierRender();
        const fs::path fault = at("flush fault");
        const ChildEnd end = qvtest::inChild([&] {
            qvtest::faults::startJournal();
            const int status = commitWith({.noSecondNames = noSecondNames});
            struct stat folder {};
            ::stat(at("kept").c_str(), &folder);
            std::ofstream(fault) << flushFault(qvtest::faults::journal(), kFrames, folder.st_ino, noSecondNames);
            return status;
        });
        EXPECT_EQ(end.status, 0) << context;
        EXPECT_EQ(qvtest::readText(fault), "") << context;
        fs::remove_all(at("kept"));
    }
}

// Once, of the folders a command made, only those it wrote into were flushed to disk, never into the folders that
// hold them: after a power loss, a new folder could be gone with the files in it. Here the outputs make "made",
// "made/a", "n", "n/x" and "n/x/../sub"; the folders that hold them (the test's own folder, "made" and "n") are
// flushed by the commit's end, as the output folders are, each folder once.
TEST_F(OutputCommit, EveryFolderTheCommandMadeIsOnDiskInTheFolderThatHoldsIt) {
    const fs::path flushCounts = at("flush counts");
    const ChildEnd end = qvtest::inChild([&] {
        qvtest::faults::startJournal();
        cli::OutputFiles outputs({{at("made/a/f_%d.png").string(), 0, 2}, {at("n/x/../sub/b.png").string()}});
        for (long index = 0; index < 3; ++index) outputs.stage(index, qvtest::frameOfShade(0.5f), 8);
        outputs.commit();
        std::map<ino_t, int> flushes;
        for (const qvtest::faults::Call& call : qvtest::faults::journal()) flushes[call.file] += call.call == "fsync";
        std::ofstream counts(flushCounts);
        for (const char* folder : {".", "made", "made/a", "n", "n/sub"}) {
            struct stat status {};
            ::stat(at(folder).c_str(), &status);
            counts << folder << ": " << flushes[status.st_ino] << "\n";
        }
        return 0;
    });
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(qvtest::readText(flushCounts), ".: 1\nmade: 1\nmade/a: 1\nn: 1\nn/sub: 1\n");
}

// Once, a folder flush that the disk refused went unsaid: the command ended as if its files would survive a power
// loss. The outputs are "new/f.png", in a folder the command makes in the test's own, and "kept/f_0.png", which
// replaces a file. A refusal, of any of the three folders, is said naming the folder, with every file in place and
// nothing of the command's left; a file system that cannot flush folders at all is passed over.
TEST_F(OutputCommit, AFolderFlushThatTheDiskRefusesIsSaidWithEveryFileInPlace) {
    const std::string inPlace = "the files are in place, but the folder '";
    const std::tuple<std::string, int, std::string> cases[] = {
        // the folder refusing ("" for every one), the error, what the commit says
        {"", EIO, inPlace + at("new").string() + "' could not be flushed to disk: Input/output error"},
        {"kept", EIO, inPlace + at("kept").string() + "' could not be flushed to disk: Input/output error"},
        {".", EIO, inPlace + dir.path().string() + "' could not be flushed to disk: Input/output error"},
        {"", EINVAL, ""},
    };
    for (const auto& [refusing, failure, message] : cases) {
        const std::string context = (refusing.empty() ? "every folder" : refusing) + ", error " + std::to_string(failure);
        earlierRender();
        const fs::path said = at("said");
        const ChildEnd end = qvtest::inChild([&] {
            cli::OutputFiles outputs({{at("new/f.png").string()}, {at("kept/f_0.png").string()}});
            outputs.stage(0, qvtest::frameOfShade(64 / 255.0f), 8);
            outputs.stage(1, qvtest::frameOfShade(64 / 255.0f), 8);
            struct stat folder {};
            if (!refusing.empty() && ::stat(at(refusing).c_str(), &folder) != 0) return 1;
            qvtest::faults::arm({.folderFlushFailure = failure, .failingFolder = refusing.empty() ? 0 : folder.st_ino});
            const std::string failed = qvtest::failureOf([&] { outputs.commit(); });
            std::ofstream(said) << failed;
            return 0;
        });
        ASSERT_EQ(end.status, 0) << context;
        EXPECT_EQ(qvtest::readText(said), message) << context;
        EXPECT_EQ(qvtest::shadeOf(at("new/f.png")), 64 / 255.0f) << context;
        EXPECT_EQ(qvtest::shadeOf(at("kept/f_0.png")), 64 / 255.0f) << context;
        for (const char* folder : {"new", "kept", "."}) {
            EXPECT_EQ(qvtest::hiddenNamesIn(at(folder)), std::vector<std::string>{}) << context << ", in " << folder;
        }
        fs::remove_all(at("new"));
        fs::remove_all(at("kept"));
    }
}

// As a user other than root, a folder that the command made inside one that the user may write into but not read
// cannot be flushed into it: the folder that holds it cannot be opened. That is said as a refused flush, naming that
// folder, with the file in place and nothing of the command's left. (A version that passed over such a folder went
// unseen as long as the tests ran only as root, who may open any folder.)
TEST_F(OutputCommit, AsAnotherUserAFolderThatCannotBeReadIsSaidAsNotFlushed) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user and becoming that user takes root";
    fs::permissions(dir.path(), fs::perms(0711));
    const fs::path dropBox = at("drop box");
    fs::create_directory(dropBox);
    ASSERT_EQ(chown(dropBox.c_str(), qvtest::kOtherUser, qvtest::kOtherUsersGroup), 0);
    ASSERT_EQ(chmod(dropBox.c_str(), 0300), 0);
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const ChildEnd end = qvtest::inChild([&] {
        close(said[0]);
        if (!qvtest::becomeTheOtherUser()) return 3;
        const std::string failure = qvtest::failureOf([&] {
            cli::OutputFiles outputs({{(dropBox / "new/f.png").string()}});
            outputs.stage(0, qvtest::frameOfShade(64 / 255.0f), 8);
            outputs.commit();
        });
        return write(said[1], failure.data(), failure.size()) == ssize_t(failure.size()) ? 0 : 4;
    });
    close(said[1]);
    char text[512] = {};
    const ssize_t got = read(said[0], text, sizeof(text) - 1);
    close(said[0]);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(std::string(text, size_t(std::max<ssize_t>(got, 0))),
              "the files are in place, but the folder '" + dropBox.string() +
                  "' could not be flushed to disk: Permission denied");
    EXPECT_EQ(qvtest::shadeOf(dropBox / "new/f.png"), 64 / 255.0f);
    EXPECT_EQ(qvtest::namesIn(dropBox / "new"), std::vector<std::string>{"f.png"});
}

// As root, a command gives each frame the owner of the file it replaces before the frame takes its name. Once, one
// killed at that moment left that frame, now another user's, for good: the next command removed only its own
// user's files. Here the commit over files of nobody's is ended as frame 0, then as frame 1, is swapped in (the
// steps of each: keep the earlier file aside, swap the frame in, remove the name the swap left). With the ended
// run's lock, a free one of this user's, every file of the run goes whoever owns it, but never the only copy of a
// replaced file; with a lock of another user's, nothing goes.
TEST_F(OutputCommit, AnEndedRunsFilesGoWhoeverItGaveThemToUnlessItsLockIsAnotherUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t nobodyId = nobody->pw_uid;
    const gid_t nobodyGroup = nobody->pw_gid;
    for (const int step : {2, 5}) {
        for (const bool lockOfAnotherUser : {false, true}) {
            const std::string context = "ended at step " + std::to_string(step) +
                                        (lockOfAnotherUser ? ", its lock another user's" : ", its lock free");
            earlierRender();
            ASSERT_EQ(chown(at("kept").c_str(), nobodyId, nobodyGroup), 0);
            for (const auto& entry : fs::directory_iterator(at("kept"))) {
                ASSERT_EQ(chown(entry.path().c_str(), nobodyId, nobodyGroup), 0);
            }
            const ChildEnd end = qvtest::inChild([&] { return commitWith({.endAtStep = step}); });
            ASSERT_EQ(end.status, qvtest::faults::kEnded) << context;
            const std::vector<bool> isNew = expectOldOrNew(context);
            std::string lock;
            bool framesOfNobodys = false;
            for (const std::string& name : qvtest::hiddenNamesIn(at("kept"))) {
                struct stat status {};
                ASSERT_EQ(lstat(at("kept/" + name).c_str(), &status), 0);
                if (name.ends_with(".part") && status.st_uid == nobodyId) framesOfNobodys = true;
                if (name.ends_with(".lock")) lock = name;
            }
            ASSERT_TRUE(framesOfNobodys) << context;
            if (lockOfAnotherUser) {
                ASSERT_EQ(chown(at("kept/" + lock).c_str(), nobodyId, nobodyGroup), 0);
            }
            const std::vector<std::string> before = qvtest::hiddenNamesIn(at("kept"));

            removeFilesOfEndedRuns();
            EXPECT_EQ(expectOldOrNew(context + ", then cleaned up"), isNew);
            if (lockOfAnotherUser) {
                EXPECT_EQ(qvtest::hiddenNamesIn(at("kept")), before) << context;
            } else {
                expectEveryReplacedFileKept(isNew, context + ", then cleaned up");
                size_t onlyCopies = 0;
                for (int frame = 0; frame < kFrames; ++frame) onlyCopies += replaces(frame) && isNew[size_t(frame)];
                const std::vector<std::string> left = qvtest::hiddenNamesIn(at("kept"));
                EXPECT_EQ(left.size(), onlyCopies) << context;
                for (const std::string& name : left) EXPECT_TRUE(name.ends_with(".old")) << context << ": " << name;
            }
            fs::remove_all(at("kept"));
        }
    }
}

}  // namespace
