// `quorvalline render` run as a user runs it: the files it writes, what it says, and how it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CommandRuns.h"
#include "PictureFixtures.h"
#include "Render/ImageFiles.h"
#include "Render/PictureLimits.h"
#include "Render/TestCard.h"
#include "PictureComparison.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

using qvtest::hiddenRenderFiles;
using qvtest::leftovers;
using qvtest::Outcome;
using qvtest::waitForStagedFrame;

// Runs `quorvalline render` in `folder`, with the plug-in's log folders inside it.
Outcome run(const fs::path& folder, const std::string& arguments, const std::string& environment = "") {
    return qvtest::runQuorvalline(folder, "render " + arguments, environment);
}

// The names in `folder` but the hidden ones, sorted.
std::vector<std::string> finalNamesIn(const fs::path& folder) {
    std::vector<std::string> names = leftovers(folder);
    std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
    return names;
}

class RenderCommand : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
};

TEST_F(RenderCommand, RendersTheTestCardWithNothingGiven) {
    const Outcome r = run(dir.path(), "");
    ASSERT_EQ(r.status, 0) << r.err;
    const host::Image image = host::readImage(at("quorvalline.png").string());
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 720);
    // Without a terminal: one summary line, and where the plug-in's log is.
    EXPECT_NE(r.err.find("rendered 1 frame in "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the plug-in's log: " + (dir.path() / "Vantorell/com.vtl.quorvalline.log").string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    // The effect is there: the output is not the card.
    EXPECT_TRUE(qvtest::picturesDiffer(image, host::makeTestCard(1280, 720), 0.05f, 0.5));
}

TEST_F(RenderCommand, MetalAndOpenCLAgree) {
    const std::string common = " --size 320x180 --png-depth 16 --time 0.75";
    ASSERT_EQ(run(dir.path(), "--framework opencl --output cl.png" + common).status, 0);
    ASSERT_EQ(run(dir.path(), "--framework metal --output metal.png" + common).status, 0);
    const host::Image cl = host::readImage(at("cl.png").string());
    const host::Image metal = host::readImage(at("metal.png").string());
    // A displaced sample that lands within a hair of a texel edge may take the neighbouring texel on one of them.
    EXPECT_TRUE(qvtest::picturesMatchExceptShare(cl, metal, 2e-3f, 0.0005));
}

// Premiere Pro renders through the GPU filter: the same picture as the After Effects commands give, in both forms.
TEST_F(RenderCommand, PremiereRendersTheSamePictureThroughTheGPUFilter) {
    const std::string common = " --size 320x180 --png-depth 16 --time 0.5 --set Seed=3";
    for (const std::string framework : {"opencl", "metal"}) {
        const Outcome premiere =
            run(dir.path(), "--host premiere --framework " + framework + " --output pr.png" + common);
        ASSERT_EQ(premiere.status, 0) << premiere.err;
        EXPECT_NE(premiere.err.find("Premiere Pro)"), std::string::npos) << premiere.err;
        ASSERT_EQ(run(dir.path(), "--framework " + framework + " --output ae.png" + common).status, 0);
        const host::Image pr = host::readImage(at("pr.png").string());
        const host::Image ae = host::readImage(at("ae.png").string());
        EXPECT_TRUE(qvtest::picturesMatch(pr, ae, 0.0f)) << framework;
        EXPECT_TRUE(qvtest::picturesDiffer(pr, host::makeTestCard(320, 180), 0.05f, 0.5)) << framework;
    }
    const Outcome cuda = run(dir.path(), "--host premiere --framework cuda --output cuda.png");
    EXPECT_EQ(cuda.status, 1);
    EXPECT_NE(cuda.err.find("the plug-in's GPU filter failed Render with 0x80000000: CUDA Assert: "), std::string::npos)
        << cuda.err;
}

TEST_F(RenderCommand, CpuRenderIsTheDimmedInputAndShowsTheGpuOnlyNotice) {
    qvtest::writePngFile(host::makeTestCard(64, 36), 16, at("input.png"));
    const Outcome r = run(dir.path(), "--framework cpu --input input.png --frames 2 --output cpu_%d.png --png-depth 16");
    ASSERT_EQ(r.status, 0) << r.err;
    const host::Image input = host::readImage(at("input.png").string());
    const host::Image output = host::readImage(at("cpu_1.png").string());
    for (size_t i = 0; i < input.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) ASSERT_NEAR(output.rgba[i + c], input.rgba[i + c] * 0.5f, 1e-4f);
        ASSERT_NEAR(output.rgba[i + 3], input.rgba[i + 3], 1e-4f);
    }
    // The second CPU render posts the notice, as the host shows it.
    EXPECT_NE(r.err.find("Quorvalline says:\n  Wrong Settings for GPU Acceleration\n  \n  Sorry, the current version of "
                         "the plugin only supports GPU acceleration. Go in File > Project Settings and select "
                         "'Mercury GPU Acceleration'\n"),
              std::string::npos)
        << r.err;
}

TEST_F(RenderCommand, AnimatedSequenceChangesEveryFrame) {
    qvtest::writePngFile(host::makeTestCard(640, 360), 8, at("input.png"));
    const Outcome r = run(dir.path(), "--input input.png --frames 48 --output seq/frame_%04d.png --time 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("rendered 48 frames in "), std::string::npos) << r.err;
    host::Image previous;
    for (int frame = 24; frame < 72; ++frame) {  // numbered by their place in the composition, from 1 s at 24 fps
        char name[32];
        std::snprintf(name, sizeof(name), "seq/frame_%04d.png", frame);
        const host::Image image = host::readImage(at(name).string());
        if (frame > 24) {
            EXPECT_TRUE(qvtest::picturesDiffer(image, previous, 0.01f, 0.01)) << name;
        }
        previous = image;
    }
}

TEST_F(RenderCommand, ControlsCanBeAnimatedOrHeld) {
    const std::string still = " --size 96x54 --frames 2 --set \"Follow Comp Time=off\"";
    ASSERT_EQ(run(dir.path(), "--output held_%d.png" + still).status, 0);
    ASSERT_EQ(run(dir.path(), "--output moving_%d.png --set Hue=0:120 --preset \"super chrome\"" + still).status, 0);
    EXPECT_TRUE(qvtest::picturesMatch(host::readImage(at("held_0.png").string()),
                                      host::readImage(at("held_1.png").string()), 0.0f));
    EXPECT_TRUE(qvtest::picturesDiffer(host::readImage(at("moving_0.png").string()),
                                       host::readImage(at("moving_1.png").string()), 0.01f, 0.1));
}

TEST_F(RenderCommand, FailuresSayOneThingAndLeaveNothingBehind) {
    std::ofstream(at("notes.txt")) << "not a folder";
    std::ofstream(at("broken.png")) << "not a picture";
    fs::create_directory(at("no-opencl"));
    const std::string controls = "Preset, Iterations, Seed, Follow Comp Time, Time Offset, Uniform Displace, Displace, "
                                 "Displace Angle, Hue, Chromatic, Adding, Power, Multiplier, Output Alpha";
    // Each its own message, which is the whole of what the command says, on one line: all of it where the line is
    // known, its start where the plug-in's log or the system's words follow.
    struct Case {
        std::string what;
        std::string arguments;
        std::string environment;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"unknown control", "--set Foo=1", "", 2,
         "quorvalline: no control is named \"Foo\"; the panel shows " + controls + "\n"},
        {"control hidden while the displacement is uniform", "--set \"Y Displace=3\"", "", 2,
         "quorvalline: no control is named \"Y Displace\"; the panel shows " + controls + "\n"},
        {"slider value not a number", "--set Iterations=many", "", 2,
         "quorvalline: \"Iterations\" takes a number from 1 to 20, not \"many\"\n"},
        {"slider value in hexadecimal", "--set Iterations=0x10", "", 2,
         "quorvalline: \"Iterations\" takes a number from 1 to 20, not \"0x10\"\n"},
        {"slider value above its range", "--set Iterations=21", "", 2,
         "quorvalline: \"Iterations\" takes a number from 1 to 20, not \"21\"\n"},
        {"angle past a double", "--set Hue=0:1e400", "", 2,
         "quorvalline: \"Hue\" takes an angle in degrees, above -32768 and below 32768, not \"1e400\"\n"},
        {"unknown preset", "--preset Shiny", "", 2,
         "quorvalline: no preset is named \"Shiny\"; the presets are Default, Gallium, Gradient Background, Super "
         "Chrome\n"},
        {"the popup's separator", "--set \"Preset=(-\"", "", 2,
         "quorvalline: \"Preset\" takes one of Choose Preset..., Default, Gallium, Gradient Background, Super Chrome "
         "(or its number: 1, 3, 4, 5, 6), not \"(-\"\n"},
        {"the popup that has no keyframes animated", "--set \"Preset=Gallium:Super Chrome\"", "", 2,
         "quorvalline: \"Preset\" has no keyframes and cannot be animated: it takes one value, not \"Gallium:Super "
         "Chrome\"\n"},
        {"empty output name", "--output \"\"", "", 2, "quorvalline: --output takes the name of a PNG file, not ''\n"},
        {"frame number in a folder's name", "--output out_%d/f.png", "", 2,
         "quorvalline: --output holds its frame-number field in the file's name, not in a folder's: 'out_%d/f.png'\n"},
        {"output not a PNG", "--output frame.jpg", "", 2,
         "quorvalline: --output names a PNG file, whose name ends in .png: not 'frame.jpg'\n"},
        // A name is shown escaped: the message stays one line.
        {"output name with a tab", "--output \"tab\t.jpg\"", "", 2,
         "quorvalline: --output names a PNG file, whose name ends in .png: not 'tab\\t.jpg'\n"},
        {"time past the time records", "--time 100000", "", 2,
         "quorvalline: --time takes the first frame's time from -89478.485 to 89478.443 seconds at 24 fps and 2 "
         "frames, not '100000'\n"},
        {"time in hexadecimal", "--time 0x10", "", 2, "quorvalline: --time takes a number, not '0x10'\n"},
        {"rate below the time records", "--fps 0.0001", "", 2,
         "quorvalline: --fps takes a number from 0.001 to 4294967, not '0.0001'\n"},
        {"rate above the time records", "--fps 1e308", "", 2,
         "quorvalline: --fps takes a number from 0.001 to 4294967, not '1e308'\n"},
        {"input missing", "--input missing.png", "", 1,
         "quorvalline: cannot read the input 'missing.png': No such file or directory\n"},
        {"input not a picture", "--input broken.png", "", 1,
         "quorvalline: cannot read the input 'broken.png': not a picture"},
        {"input name with a line break", "--input \"two\nlines.png\"", "", 1,
         "quorvalline: cannot read the input 'two\\nlines.png': No such file or directory\n"},
        {"output folder a file", "--output notes.txt/out_%d.png", "", 1, "quorvalline: cannot write into 'notes.txt'"},
        {"a CUDA render without its GPU", "--framework cuda --size 32x18", "", 1,
         "quorvalline: the plug-in failed PF_Cmd_SMART_RENDER_GPU with PF_Err_INTERNAL_STRUCT_DAMAGED (512): CUDA "
         "Assert: "},
        {"no OpenCL platform", "--size 32x18", "OCL_ICD_VENDORS='" + at("no-opencl").string() + "'", 1,
         "quorvalline: OpenCL is not available here"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(dir.path(), "--output seq_%d.png --frames 2 " + c.arguments, c.environment);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.what << "\n" << r.err;
        EXPECT_EQ(leftovers(dir.path()), (std::vector<std::string>{"broken.png", "no-opencl", "notes.txt"})) << c.what;
    }
}

// What is at an output name and is not a regular file is refused before anything renders and left as it was (as
// root, a render once replaced /dev/null with a PNG; no system file is named here, so that a render that did so
// again could harm nothing). A symbolic link is refused too: neither it nor the file it names is written.
TEST_F(RenderCommand, OutputNamesThatAreNotRegularFilesAreRefusedAndLeftAlone) {
    ASSERT_EQ(mkfifo(at("fifo.png").c_str(), 0644), 0);
    std::ofstream(at("target.png")) << "the file a link names";
    fs::create_symlink("target.png", at("link.png"));
    fs::create_directories(at("seq/f_1.png"));
    const std::pair<std::string, std::string> cases[] = {
        {"--output fifo.png", "cannot write 'fifo.png': it is a FIFO; only a regular file is replaced"},
        {"--output link.png", "cannot write 'link.png': it is a symbolic link; only a regular file is replaced"},
        {"--output seq/f_%d.png --frames 3", "cannot write 'seq/f_1.png': it is a folder; only a regular file is replaced"},
    };
    for (const auto& [arguments, message] : cases) {
        const Outcome r = run(dir.path(), "--framework cpu --size 32x18 " + arguments);
        EXPECT_EQ(r.status, 1) << arguments;
        EXPECT_EQ(r.err, "quorvalline: " + message + "\n");
        EXPECT_EQ(leftovers(dir.path()), (std::vector<std::string>{"fifo.png", "link.png", "seq", "target.png"}));
        EXPECT_EQ(hiddenRenderFiles(at("seq")), std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::is_fifo(at("fifo.png")));
    EXPECT_EQ(qvtest::readText(at("target.png")), "the file a link names");
    EXPECT_TRUE(fs::is_directory(at("seq/f_1.png")));
}

// A render killed outright cannot clean up: the next render into the same folder removes what it left.
TEST_F(RenderCommand, FilesOfARenderKilledOutrightAreRemovedByTheNextRenderThere) {
    qvtest::RunningCommand killed({dir.path(), {"render", "--framework", "cpu", "--size", "320x180", "--frames", "5000",
                                                "--output", "seq/f_%04d.png"}});
    ASSERT_TRUE(waitForStagedFrame(at("seq")));
    kill(killed.pid(), SIGKILL);
    killed.finish();
    ASSERT_FALSE(hiddenRenderFiles(at("seq")).empty());
    const Outcome next = run(dir.path(), "--framework cpu --size 32x18 --output seq/next.png");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(hiddenRenderFiles(at("seq")), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(at("seq/next.png")));
}

// Once, running out of memory in the host aborted the program, and inside the plug-in gave 512 without the cause.
// The memory of each run is capped (setrlimit, in the child), so that these runs can never take the machine.
TEST_F(RenderCommand, OutOfMemorySaysSoWithTheFrameSizeAndLeavesNothingBehind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory needs more address space than the cap leaves";
#endif
    constexpr uint32_t kSide = host::kLargestCommandPictureSide;
    qvtest::writeBytes(at("declared-huge.png"), qvtest::pngOf(kSide, kSide, 8, 6, qvtest::Bytes(kSide * 4 + 1, 0)));
    const std::string declaredHuge = std::to_string(kSide) + " x " + std::to_string(kSide);
    const std::tuple<rlim_t, std::string, std::string> cases[] = {
        // The host's test card cannot be made.
        {rlim_t(100) << 20, "--size 4096x2160", "quorvalline: out of memory making the test card\n"},
        // The host cannot give the plug-in its worlds: the plug-in fails with the code for it.
        {rlim_t(300) << 20, "--size 4096x2160",
         "quorvalline: out of memory rendering 4096x2160 frames: the plug-in failed PF_Cmd_SMART_RENDER with "
         "PF_Err_OUT_OF_MEMORY (4)"},
        // A picture declaring more pixels than the host takes is refused from its header.
        {rlim_t(300) << 20, "--input declared-huge.png",
         "quorvalline: cannot read the input 'declared-huge.png': it is " + declaredHuge +
             " pixels; this host takes pictures of " + host::pictureLimitsText() + "\n"},
    };
    for (const auto& [cap, arguments, message] : cases) {
        std::vector<std::string> args{"render", "--framework", "cpu", "--output", "new/f.png"};
        std::istringstream words(arguments);
        for (std::string word; words >> word;) args.push_back(word);
        qvtest::Launch capped(dir.path(), args);
        capped.memoryCap = cap;
        const Outcome r = qvtest::runQuorvalline(capped);
        EXPECT_EQ(r.status, 1) << arguments;
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(at("new"))) << arguments;
    }
}

// The plug-in's own error message comes from its debug output, which the host receives as it runs: its log file
// may be gone (another render's set-up starts it afresh) or another user's. Here it cannot be written at all, and
// the log is not named.
TEST_F(RenderCommand, ThePluginsErrorIsToldWithoutItsLogFile) {
    std::ofstream(at("notes.txt")) << "not a folder";
    const Outcome r = run(dir.path(), "--framework cuda --size 32x18", "TMPDIR='" + at("notes.txt").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quorvalline: the plug-in failed PF_Cmd_SMART_RENDER_GPU with PF_Err_INTERNAL_STRUCT_DAMAGED "
                         "(512): CUDA Assert: CUDA driver version is insufficient for CUDA runtime version"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("the plug-in's log"), std::string::npos) << r.err;
}

// A run names the plug-in's log only when its own set-up set the log up: not when the log folder is refused (one
// that everyone can write into, or another user's), though a log may lie there.
TEST_F(RenderCommand, ARunWhoseLogFolderIsRefusedNamesNoLog) {
    const passwd* nobody = getpwnam("nobody");
    for (const std::string framework : {"opencl", "metal"}) {
        const fs::path folder = framework == "opencl" ? at("Vantorell") : at("Desktop/Vantorell");
        for (const bool anotherUsers : {false, true}) {
            SCOPED_TRACE(framework + (anotherUsers ? ", another user's folder" : ", a folder everyone can write into"));
            if (anotherUsers && (geteuid() != 0 || !nobody)) continue;  // only root can give a folder away
            fs::create_directories(folder);
            std::ofstream(folder / "com.vtl.quorvalline.log") << "another run's log\n";
            if (anotherUsers) {
                ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            } else {
                fs::permissions(folder, fs::perms::all);
            }
            const Outcome r = run(dir.path(), "--framework " + framework + " --size 32x18");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err.find("the plug-in's log"), std::string::npos) << r.err;
            fs::remove_all(folder);
        }
        // Its own folder again: the run names its log.
        const Outcome r = run(dir.path(), "--framework " + framework + " --size 32x18");
        EXPECT_NE(r.err.find("the plug-in's log: " + (folder / "com.vtl.quorvalline.log").string() + "\n"),
                  std::string::npos)
            << r.err;
    }
}

// Once, with a reader of its standard error that went away (`2>&1 | head -c1`), a render that wrote lines as it ran
// (here: a log folder everyone can write into, which the plug-in refuses, saying so for each line) ended by SIGPIPE
// and left its lock and a staged frame in its new folder. Now it finishes with every frame in place.
TEST_F(RenderCommand, AReaderThatGoesAwayLeavesNoPartOfTheRunBehind) {
    fs::create_directories(at("Vantorell"));
    fs::permissions(at("Vantorell"), fs::perms::all);
    int pipe[2];
    ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
    close(pipe[0]);
    qvtest::Launch launch(dir.path(), {"render", "--framework", "cpu", "--size", "64x36", "--frames", "10", "--output",
                                       "new/f_%04d.png"});
    launch.standardOutput = launch.standardError = pipe[1];
    const Outcome r = qvtest::runQuorvalline(launch);
    close(pipe[1]);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> frames;
    for (int frame = 0; frame < 10; ++frame) frames.push_back("f_000" + std::to_string(frame) + ".png");
    EXPECT_EQ(leftovers(at("new")), frames);
}

// Once, a render whose disk refused to flush the output folder exited 0 and said nothing, its frame perhaps lost at
// a power loss. Here a preloaded library makes every folder's fsync fail: with EIO, the refusal is said on one line
// naming the folder, with the frame in place, and the status is 1; with EINVAL (a file system that cannot flush
// folders) it is passed over.
TEST_F(RenderCommand, AFolderFlushThatTheDiskRefusesIsSaidWithTheFrameInPlace) {
    const std::pair<std::string, int> cases[] = {{"EIO", 1}, {"EINVAL", 0}};
    for (const auto& [error, status] : cases) {
        SCOPED_TRACE(error);
        qvtest::Launch launch(dir.path(), {"render", "--framework", "cpu", "--size", "64x36", "--output", "new/f.png"});
        qvtest::preload(launch, QV_FOLDER_FLUSH_REFUSAL);
        launch.environment.emplace_back("QV_FOLDER_FLUSH_ERROR", error);
        const Outcome r = qvtest::runQuorvalline(launch);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, status) << r.err;
        std::vector<std::string> errors;
        for (const std::string& line : qvtest::linesOf(r.err)) {
            if (line.starts_with("quorvalline: ")) errors.push_back(line);
        }
        if (status == 1) {
            ASSERT_EQ(errors.size(), 1u) << r.err;
            EXPECT_NE(errors[0].find("the folder 'new' could not be flushed to disk: Input/output error"),
                      std::string::npos)
                << errors[0];
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{});
        }
        EXPECT_EQ(qvtest::readText(at("new/f.png")).substr(0, 4), "\x89PNG");
        EXPECT_EQ(hiddenRenderFiles(at("new")), std::vector<std::string>{});
        EXPECT_EQ(hiddenRenderFiles(dir.path()), std::vector<std::string>{});
        fs::remove_all(at("new"));
    }
}

// A render or a panel waits for its output folder's lock for as long as another command commits into the folder, or
// any program holds the lock (`flock -s folder sleep 600`): once, it waited in silence. Now, after a second, it says
// once which folder it waits for, goes on waiting, and puts its files in place once the lock is let go. A command
// whose folder is free says nothing of it.
TEST_F(RenderCommand, ACommandWaitingForItsFoldersLockSaysSoOnceAndGoesOnWhenItIsFree) {
    const std::string waiting = "waiting for another command to finish with the folder 'out'\n";
    const std::pair<std::vector<std::string>, std::vector<std::string>> commands[] = {
        // the command, the files it writes
        {{"render", "--framework", "cpu", "--size", "64x36", "--output", "out/f.png"}, {"f.png"}},
        {{"panel", "--framework", "cpu", "--output", "out/p.png", "--composition", "out/c.png"}, {"c.png", "p.png"}},
    };
    for (const auto& [arguments, written] : commands) {
        SCOPED_TRACE(arguments[0]);
        fs::create_directory(at("out"));
        qvtest::HeldFolderLock held(at("out"));
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
        fcntl(pipe[0], F_SETFL, O_NONBLOCK);
        qvtest::Launch launch(dir.path(), arguments);
        launch.standardError = pipe[1];
        qvtest::RunningCommand command(launch);
        close(pipe[1]);
        std::string said;
        const auto readWhatCame = [&] {
            char buffer[4096];
            for (ssize_t got = 0; (got = read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(got));
        };
        ASSERT_TRUE(qvtest::waitFor([&] {
            readWhatCame();
            return said.find(waiting) != std::string::npos || qvtest::hasEnded(command.pid());
        })) << said;
        EXPECT_FALSE(qvtest::hasEnded(command.pid())) << said;
        EXPECT_EQ(finalNamesIn(at("out")), std::vector<std::string>{});
        held.letGo();
        const Outcome r = command.finish();
        readWhatCame();
        close(pipe[0]);
        EXPECT_EQ(r.status, 0) << said;
        std::vector<std::string> lines = qvtest::linesOf(said);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), waiting.substr(0, waiting.size() - 1)), 1) << said;
        EXPECT_EQ(finalNamesIn(at("out")), written);
        EXPECT_EQ(hiddenRenderFiles(at("out")), std::vector<std::string>{});

        const Outcome free = qvtest::runQuorvalline(qvtest::Launch(dir.path(), arguments));
        EXPECT_EQ(free.status, 0) << free.err;
        EXPECT_EQ(free.err.find("waiting for"), std::string::npos) << free.err;
        fs::remove_all(at("out"));
    }
}

}  // namespace
