// The files a render writes: every final name checked before anything is written, frames staged from any thread,
// and put in place all together or not at all; the hidden files of renders killed outright removed by the next,
// never those of another render that still runs or of another user.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "FileCallFaults.h"
#include "HostError.h"
#include "OutputFiles.h"
#include "OutputFixtures.h"
#include "Render/ImageFiles.h"
#include "RunFiles.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

// "prefix" + number + "suffix".
std::string numbered(const char* prefix, long number, const char* suffix) {
    std::string name(prefix);
    name += std::to_string(number);
    return name += suffix;
}

using qvtest::hiddenNamesIn;
using qvtest::namesIn;
using qvtest::shadeOf;

host::Image frame(float shade) { return qvtest::frameOfShade(shade); }
std::string failure(const std::function<void()>& work) { return qvtest::failureOf(work); }

class OutputFilesTest : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
    // Frames 0 to 9 of an earlier render in "kept", each with its own text.
    void earlierRender() {
        fs::create_directory(at("kept"));
        for (int i = 0; i < 10; ++i) std::ofstream(at(numbered("kept/f_0", i, ".png"))) << "old " << i;
    }
    void expectEarlierRender(const std::string& context) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(qvtest::readText(at(numbered("kept/f_0", i, ".png"))), numbered("old ", i, ""))
                << context << ": frame " << i;
        }
    }
};

TEST_F(OutputFilesTest, PutFramesInPlaceOnlyWhenTheRenderFinishes) {
    const host::Image card = frame(0.5f);
    const std::string pattern = at("new/deeper/f_%02d.png").string();
    fs::create_directory(at("kept"));
    std::ofstream(at("kept/f_01.png")) << "an earlier render";
    {
        // A render that fails after two frames: the frames, and the folders it made for them, go again.
        cli::OutputFiles outputs({{pattern, 0, 3}});
        EXPECT_TRUE(fs::is_directory(at("new/deeper")));
        outputs.stage(0, card, 8);
        outputs.stage(1, card, 8);
    }
    EXPECT_FALSE(fs::exists(at("new")));
    {
        // Over an earlier render's files: untouched until the new render is complete.
        cli::OutputFiles outputs({{at("kept/f_%02d.png").string(), 1, 1}});
        outputs.stage(0, card, 8);
        EXPECT_EQ(qvtest::readText(at("kept/f_01.png")), "an earlier render");
    }
    EXPECT_EQ(qvtest::readText(at("kept/f_01.png")), "an earlier render");
    cli::OutputFiles outputs({{at("kept/f_%02d.png").string(), 1, 1}});
    outputs.stage(0, card, 8);
    outputs.commit();
    EXPECT_EQ(host::readImage(at("kept/f_01.png").string()).width, 4);
    EXPECT_EQ(namesIn(at("kept")), std::vector<std::string>{"f_01.png"});
}

// As root a render once replaced /dev/null with a PNG. Every name here is in the test's own folder but /dev/null,
// which is only looked at.
TEST_F(OutputFilesTest, NamesThatAreNotRegularFilesAreRefusedBeforeAnythingIsWritten) {
    fs::create_directory(at("seq"));
    fs::create_directory(at("seq/f_3.png"));
    std::ofstream(at("target.png")) << "the file a link names";
    fs::create_symlink("target.png", at("link.png"));
    fs::create_symlink("nowhere.png", at("dangling.png"));
    ASSERT_EQ(mkfifo(at("fifo.png").c_str(), 0644), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at("socket.png").c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::vector<std::string> before = namesIn(dir.path());

    const std::tuple<std::string, long, std::string> cases[] = {
        {at("seq/f_%d.png").string(), 6, at("seq/f_3.png").string() + "': it is a folder"},
        {at("link.png").string(), 1, at("link.png").string() + "': it is a symbolic link"},
        {at("dangling.png").string(), 1, at("dangling.png").string() + "': it is a symbolic link"},
        {at("fifo.png").string(), 1, at("fifo.png").string() + "': it is a FIFO"},
        {at("socket.png").string(), 1, at("socket.png").string() + "': it is a socket"},
    };
    for (const auto& [pattern, frames, message] : cases) {
        EXPECT_EQ(failure([&] { cli::OutputFiles({{pattern, 0, frames}}); }),
                  "cannot write '" + message + "; only a regular file is replaced");
        EXPECT_EQ(namesIn(dir.path()), before) << pattern;
        EXPECT_EQ(namesIn(at("seq")), std::vector<std::string>{"f_3.png"});
    }
    EXPECT_EQ(qvtest::readText(at("target.png")), "the file a link names");
    EXPECT_TRUE(fs::is_fifo(at("fifo.png")));
    close(listening);
    EXPECT_EQ(cli::refusalToReplace(AT_FDCWD, "/dev/null"), "it is a device; only a regular file is replaced");
    EXPECT_EQ(cli::refusalToReplace(AT_FDCWD, at("target.png").string()), "");
    EXPECT_EQ(cli::refusalToReplace(AT_FDCWD, at("missing.png").string()), "");
}

TEST_F(OutputFilesTest, AReplacedFileKeepsItsPermissionBits) {
    std::ofstream(at("shared.png")) << "old";
    fs::permissions(at("shared.png"), fs::perms(0640));
    const mode_t mask = umask(022);
    cli::OutputFiles outputs({{at("%d.png").string(), 0, 1}});
    outputs.stage(0, frame(64 / 255.0f), 8);
    cli::OutputFiles replacing({{at("shared.png").string(), 0, 1}});
    replacing.stage(0, frame(64 / 255.0f), 8);
    outputs.commit();
    replacing.commit();
    umask(mask);
    EXPECT_EQ(fs::status(at("shared.png")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(at("0.png")).permissions(), fs::perms(0644));
    EXPECT_EQ(shadeOf(at("shared.png")), 64 / 255.0f);
}

// Once a folder was in the way of frame 5, frames 0-4 held the new render, 6-9 the old one, and the old 0-4 were
// lost.
TEST_F(OutputFilesTest, ANameThatChangedDuringTheRenderStopsTheCommitBeforeItsFirstRename) {
    earlierRender();
    {
        cli::OutputFiles outputs({{at("kept/f_%02d.png").string(), 0, 10}});
        for (long i = 0; i < 10; ++i) outputs.stage(i, frame(0.5f), 8);
        fs::remove(at("kept/f_05.png"));
        fs::create_directory(at("kept/f_05.png"));
        EXPECT_EQ(failure([&] { outputs.commit(); }),
                  "cannot write '" + at("kept/f_05.png").string() + "': it is a folder; only a regular file is replaced");
    }
    fs::remove(at("kept/f_05.png"));
    std::ofstream(at("kept/f_05.png")) << "old 5";
    expectEarlierRender("after the refused commit");
    EXPECT_EQ(hiddenNamesIn(at("kept")), std::vector<std::string>{});
}

// A rename that fails midway (here the place where frame 5's earlier file would wait is taken by a folder) puts
// back every file replaced before it and takes away every new one.
TEST_F(OutputFilesTest, ARenameThatFailsMidwayPutsBackWhatWasThere) {
    earlierRender();
    fs::remove(at("kept/f_07.png"));  // a new name among the old ones
    {
        cli::OutputFiles outputs({{at("kept/f_%02d.png").string(), 0, 10}});
        for (long i = 0; i < 10; ++i) outputs.stage(i, frame(0.5f), 8);
        const std::vector<std::string> hidden = hiddenNamesIn(at("kept"));
        const auto lock = std::find_if(hidden.begin(), hidden.end(), [](const std::string& n) { return n.ends_with(".lock"); });
        ASSERT_NE(lock, hidden.end());
        const fs::path aside = at("kept/" + lock->substr(0, lock->size() - 5) + "-5.old");
        fs::create_directory(aside);
        std::ofstream(aside / "in the way") << "";
        const std::string message = failure([&] { outputs.commit(); });
        EXPECT_EQ(message.rfind("cannot write '" + at("kept/f_05.png").string() + "': ", 0), 0u) << message;
        EXPECT_NE(message.find("the files written before it were taken back"), std::string::npos) << message;
        fs::remove_all(aside);
    }
    std::ofstream(at("kept/f_07.png")) << "old 7";
    expectEarlierRender("after the failed commit");
    EXPECT_EQ(hiddenNamesIn(at("kept")), std::vector<std::string>{});
}

// The hidden names once added ~30 bytes to the final name, so names of 229 to 255 bytes failed after the whole
// render.
TEST_F(OutputFilesTest, HiddenNamesStayShortAndMessagesNameTheUsersFile) {
    const std::string longest = std::string(251, 'n') + ".png";
    {
        cli::OutputFiles outputs({{at(longest).string(), 0, 1}});
        outputs.stage(0, frame(3 / 65535.0f), 16);
        for (const std::string& name : hiddenNamesIn(dir.path())) EXPECT_LE(name.size(), 64u) << name;
        outputs.commit();
    }
    EXPECT_EQ(shadeOf(at(longest)), 3 / 65535.0f);
    const std::string tooLong = std::string(252, 'n') + ".png";
    EXPECT_EQ(failure([&] { cli::OutputFiles({{at(tooLong).string(), 0, 1}}); }),
              "cannot write '" + at(tooLong).string() + "': File name too long");
    EXPECT_EQ(hiddenNamesIn(dir.path()), std::vector<std::string>{});
}

// Renders started at once into a new folder once failed with "cannot write into 'race': Success".
TEST_F(OutputFilesTest, RendersStartedAtOnceShareTheNewFolderTheyMake) {
    constexpr int kRenders = 12;
    for (int round = 0; round < 8; ++round) {
        const fs::path folder = at(numbered("race", round, "/inner"));
        std::vector<fs::path> names;
        for (int r = 0; r < kRenders; ++r) names.push_back(folder / numbered("r", r, ".png"));
        std::barrier start(kRenders);
        std::vector<std::string> failures(kRenders);
        std::vector<std::thread> renders;
        for (int r = 0; r < kRenders; ++r) {
            renders.emplace_back([&, r] {
                start.arrive_and_wait();
                failures[size_t(r)] = failure([&] {
                    cli::OutputFiles outputs({{names[size_t(r)].string(), 0, 1}});
                    outputs.stage(0, frame(0.5f), 8);
                    outputs.commit();
                });
            });
        }
        for (std::thread& render : renders) render.join();
        EXPECT_EQ(failures, std::vector<std::string>(kRenders)) << "round " << round;
        EXPECT_EQ(namesIn(folder).size(), size_t(kRenders));
    }
}

TEST_F(OutputFilesTest, AFailedFolderCreationRemovesTheFoldersItMade) {
    const fs::path folder = at("new/deeper/" + std::string(300, 'x'));
    const std::string message = failure([&] { cli::OutputFiles({{(folder / "f.png").string(), 0, 1}}); });
    EXPECT_EQ(message, "cannot write into '" + folder.string() + "': File name too long");
    EXPECT_FALSE(fs::exists(at("new")));
}

// Once, a panel whose two pictures named their new folder by two spellings left the folders the second spelling
// made when it failed or was interrupted.
TEST_F(OutputFilesTest, ARunThatEndsWithoutCommittingRemovesEveryFolderItMadeHoweverItsNamesSpellThem) {
    const std::vector<std::vector<std::string>> spellings = {
        {"n/sub/a.png", "n/x/../sub/b.png"},
        {"n/x/../sub/a.png", "n/sub/b.png"},
        {"n/sub/a.png", "n/./sub/b.png", "n/y/z/../../sub/c.png"},
    };
    for (const std::vector<std::string>& names : spellings) {
        std::vector<cli::OutputSequence> outputs;
        for (const std::string& name : names) outputs.push_back({at(name).string()});
        {
            cli::OutputFiles files(outputs);
            files.stage(0, frame(0.5f), 8);
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{}) << names.back();
        fs::remove_all(at("n"));
    }
}

// Once, when a run that had made a new folder was interrupted just as another began to use it, the first removed
// the folder and the second failed with "No such file or directory". Here the second is held just before it makes
// its lock in the folder while the first, in another process, removes it.
TEST_F(OutputFilesTest, ANewFolderThatAnotherRunRemovesBeforeThisRunsLockIsInItIsMadeAgain) {
    int made[2], go[2], gone[2];
    for (int* fds : {made, go, gone}) ASSERT_EQ(pipe(fds), 0);
    const pid_t first = qvtest::startChild([&] {
        char byte = 0;
        {
            const cli::OutputFiles outputs({{at("new/a.png").string()}});
            if (write(made[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) return 1;
        }
        return write(gone[1], &byte, 1) == 1 ? 0 : 1;
    });
    char byte = 0;
    ASSERT_EQ(read(made[0], &byte, 1), 1);
    auto& gate = qvtest::faults::lockFileGate();
    gate.hold.store(true);
    std::string failed = "not run";
    std::thread second([&] {
        failed = failure([&] {
            cli::OutputFiles outputs({{at("new/b.png").string()}});
            outputs.stage(0, frame(0.5f), 8);
            outputs.commit();
        });
    });
    qvtest::faults::waitUntil([&gate] { return gate.waiting.load(); });
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    ASSERT_EQ(read(gone[0], &byte, 1), 1);
    EXPECT_FALSE(fs::exists(at("new")));
    gate.release.store(true);
    second.join();
    gate.hold.store(false);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(namesIn(at("new")), std::vector<std::string>{"b.png"});
    EXPECT_EQ(qvtest::waitForChild(first).status, 0);
    for (int* fds : {made, go, gone}) {
        close(fds[0]);
        close(fds[1]);
    }
}

// What a render in several steps at once will do: frames encoded on other threads, in any order.
TEST_F(OutputFilesTest, FramesStagedFromSeveralThreadsGoInPlaceInOneCommit) {
    constexpr long kFrames = 24;
    cli::OutputFiles outputs({{at("seq/f_%03d.png").string(), 100, kFrames}});
    std::vector<std::thread> encoders;
    for (long first = 0; first < 4; ++first) {
        encoders.emplace_back([&, first] {
            for (long i = kFrames - 1 - first; i >= 0; i -= 4) outputs.stage(i, frame(float(i) / 255.0f), 8);
        });
    }
    for (std::thread& encoder : encoders) encoder.join();
    EXPECT_EQ(namesIn(at("seq")).size(), size_t(kFrames) + 1);  // hidden, with the lock
    outputs.commit();
    EXPECT_EQ(outputs.described(), at("seq/f_100.png").string() + " ... " + at("seq/f_123.png").string());
    for (long i = 0; i < kFrames; ++i) EXPECT_EQ(shadeOf(at(numbered("seq/f_", 100 + i, ".png"))), float(i) / 255.0f);
    EXPECT_EQ(hiddenNamesIn(at("seq")), std::vector<std::string>{});
}

// The files of renders killed outright: what was staged goes once the run's lock is free or gone; a file that a
// run kept aside goes only when it is no one's only copy: the run had put every frame in place (its lock says so),
// or the file has another name. Nothing goes while another render holds its lock, nothing of a run whose lock is
// another user's, and nothing that is not a regular file. A free lock of this user's lets the run's files go
// whoever owns them (as root, a run gives its frames the owners of the files they replace); without the lock, only
// this user's own staged files go.
TEST_F(OutputFilesTest, TheHiddenFilesOfEndedRunsGoButNeverTheOnlyCopyOfAReplacedFile) {
    const char* ended[] = {
        ".quorvalline-11-0000000a.lock", ".quorvalline-11-0000000a-0.part", ".quorvalline-11-0000000a-4.old",
        ".quorvalline-12-0000000b-2.part",                                     // its lock is gone
        ".quorvalline-15-0000000e.lock", ".quorvalline-15-0000000e-1.old",   // it had put every frame in place
    };
    const char* kept[] = {".quorvalline-11-0000000a-3.old",  // the only copy of a file its render replaced
                          ".quorvalline-12-0000000b-1.old",  // its lock, which would say, is gone
                          ".quorvalline-13-0000000c.lock", ".quorvalline-13-0000000c-0.part",  // still running
                          ".quorvalline-notes", "frame.png"};
    // Files of nobody's, made only as root.
    std::vector<std::string> endedOfNobodys, keptOfNobodys;
    if (geteuid() == 0) {
        endedOfNobodys = {".quorvalline-11-0000000a-1.part", ".quorvalline-15-0000000e-2.old"};
        keptOfNobodys = {".quorvalline-11-0000000a-5.old",                                    // the only copy
                         ".quorvalline-12-0000000b-3.part",                                   // its lock is gone
                         ".quorvalline-16-0000000f.lock", ".quorvalline-16-0000000f-0.part"};  // nobody's run
    }
    for (const char* name : ended) std::ofstream(at(name)) << "";
    for (const char* name : kept) std::ofstream(at(name)) << "";
    const passwd* nobody = getpwnam("nobody");
    for (const std::vector<std::string>* names : {&endedOfNobodys, &keptOfNobodys}) {
        for (const std::string& name : *names) {
            std::ofstream(at(name)) << "";
            ASSERT_NE(nobody, nullptr);
            ASSERT_EQ(chown(at(name).c_str(), nobody->pw_uid, nobody->pw_gid), 0) << name;
        }
    }
    std::ofstream(at(".quorvalline-15-0000000e.lock")) << "committed\n";
    // Kept aside, but the render ended before it replaced the file: the file still has its own name.
    fs::remove(at(".quorvalline-11-0000000a-4.old"));
    fs::create_hard_link(at("frame.png"), at(".quorvalline-11-0000000a-4.old"));
    fs::create_directory(at(".quorvalline-14-0000000d-1.part"));
    fs::create_symlink("frame.png", at(".quorvalline-14-0000000d-2.part"));
    ASSERT_EQ(mkfifo(at(".quorvalline-14-0000000d-3.part").c_str(), 0600), 0);
    const int running = open(at(".quorvalline-13-0000000c.lock").c_str(), O_RDONLY);
    ASSERT_EQ(flock(running, LOCK_EX), 0);
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);

    const std::vector<std::string> before = namesIn(dir.path());
    cli::removeFilesOfEndedRuns(folder, geteuid() + 1);  // as seen by another user
    EXPECT_EQ(namesIn(dir.path()), before);

    cli::removeFilesOfEndedRuns(folder, geteuid());
    std::vector<std::string> left(std::begin(kept), std::end(kept));
    left.insert(left.end(), {".quorvalline-14-0000000d-1.part", ".quorvalline-14-0000000d-2.part",
                             ".quorvalline-14-0000000d-3.part"});
    left.insert(left.end(), keptOfNobodys.begin(), keptOfNobodys.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(dir.path()), left);
    close(folder);
    close(running);
}

// A run's lock that cannot be opened, for any reason but its absence, may be a live run's, and so may one that is no
// regular file: the run's files stay. (A version that took every failed open for a lock that is gone removed a live
// run's staged frames.) Only where the lock is gone do this user's staged files go. The clean-up runs in a child
// process, where a fault plan stays armed.
TEST_F(OutputFilesTest, TheFilesOfARunWhoseLockCannotBeOpenedOrIsNoFileStay) {
    const std::string run = ".quorvalline-21-00000015";
    const fs::path lock = at(run + ".lock");
    const auto makeLock = [&] { std::ofstream(lock) << ""; };
    struct Case {
        const char* what;
        std::function<void()> makeLock;
        qvtest::faults::Plan plan;
        bool stagedFileGoes;
    };
    const Case cases[] = {
        {"a symbolic link at the lock's name, to a free lock",
         [&] {
             std::ofstream(at("free.lock")) << "";
             fs::create_symlink("free.lock", lock);
         },
         {}, false},
        {"a folder at the lock's name", [&] { fs::create_directory(lock); }, {}, false},
        {"a FIFO at the lock's name", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, {}, false},
        {"no descriptor left to open the lock", makeLock, {.lockOpenFailure = EMFILE}, false},
        {"the lock refused to this user", makeLock, {.lockOpenFailure = EACCES}, false},
        {"the lock gone", [] {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(at(run + "-0.part")) << "";
        std::ofstream(at(run + "-1.old")) << "the only copy";
        c.makeLock();
        const qvtest::ChildEnd end = qvtest::inChild([&] {
            qvtest::faults::arm(c.plan);
            const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
            cli::removeFilesOfEndedRuns(folder, geteuid());
            return 0;
        });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(fs::exists(at(run + "-0.part")), !c.stagedFileGoes);
        EXPECT_EQ(qvtest::readText(at(run + "-1.old")), "the only copy");
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    }
}

// The clean-up as a user other than root, in a folder of the user's own, where the user may remove any file: it tells
// the runs' users apart by their uids, never by groups. Every file of root's here has the group whose id is the
// user's uid, and every file of the user's the user's own group. Of five ended runs: one whose lock is the user's and
// free goes whole, root's frame too; of one whose lock is gone, only the user's frame goes; nothing goes of one whose
// lock is root's, readable or not, nor of one whose lock is held.
TEST_F(OutputFilesTest, AsAnotherUserTheCleanUpGoesByWhoOwnsTheFilesNotByTheirGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "making files of two users and becoming one of them takes root";
    fs::permissions(dir.path(), fs::perms(0711));
    const fs::path folder = at("theirs");
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), qvtest::kOtherUser, qvtest::kOtherUsersGroup), 0);
    const auto make = [&](const std::string& name, bool theUsers, mode_t mode = 0644) {
        std::ofstream(folder / name) << "";
        ASSERT_EQ(chown((folder / name).c_str(), theUsers ? qvtest::kOtherUser : 0,
                        theUsers ? qvtest::kOtherUsersGroup : gid_t(qvtest::kOtherUser)),
                  0);
        ASSERT_EQ(chmod((folder / name).c_str(), mode), 0);
    };
    make(".quorvalline-31-0000001f.lock", true, 0600);  // the user's, free
    make(".quorvalline-31-0000001f-0.part", false);
    make(".quorvalline-32-00000020.lock", false);  // root's, free
    make(".quorvalline-32-00000020-0.part", true);
    make(".quorvalline-33-00000021-0.part", true);  // its lock gone
    make(".quorvalline-33-00000021-1.part", false);
    make(".quorvalline-34-00000022.lock", false, 0600);  // root's, which the user cannot open
    make(".quorvalline-34-00000022-0.part", true);
    make(".quorvalline-35-00000023.lock", true, 0600);  // the user's, held
    make(".quorvalline-35-00000023-0.part", false);
    const int held = open((folder / ".quorvalline-35-00000023.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const qvtest::ChildEnd end = qvtest::inChild([&] {
        if (!qvtest::becomeTheOtherUser()) return 3;
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        cli::removeFilesOfEndedRuns(fd, geteuid());
        return 0;
    });
    close(held);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{".quorvalline-32-00000020-0.part", ".quorvalline-32-00000020.lock",
                                        ".quorvalline-33-00000021-1.part", ".quorvalline-34-00000022-0.part",
                                        ".quorvalline-34-00000022.lock", ".quorvalline-35-00000023-0.part",
                                        ".quorvalline-35-00000023.lock"}));
}

}  // namespace
