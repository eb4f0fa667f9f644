// `quorvalline render` run as a user runs it: the files it writes, what it says, and how it fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "Render/ImageFiles.h"
#include "Render/TestCard.h"
#include "PictureComparison.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string err;
};

// Runs the command in `folder`, with the plug-in's log folders inside it.
Outcome run(const fs::path& folder, const std::string& arguments, const std::string& environment = "") {
    const std::string errFile = (folder / ".stderr").string();
    const std::string command = "cd '" + folder.string() + "' && HOME='" + folder.string() + "' TMPDIR='" +
                                folder.string() + "' " + environment + " " + QV_CLI + " render " + arguments +
                                " >/dev/null 2>'" + errFile + "'";
    const int status = std::system(command.c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, qvtest::readText(errFile)};
    fs::remove(errFile);
    return outcome;
}

// The files of a folder that a render could have left (the plug-in's log folders aside).
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool ours = name == "Vantorell" || name == "Desktop" || name == ".cache" || name == "input.png";
        if (!ours) names.push_back(name);
    }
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
    host::writePng(host::makeTestCard(64, 36), at("input.png").string(), 16);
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
    host::writePng(host::makeTestCard(640, 360), at("input.png").string(), 8);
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
    struct Case {
        std::string arguments;
        std::string environment;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--set Foo=1", "", 2, "quorvalline render: no control is named \"Foo\"; the panel shows Preset, Iterations"},
        {"--set Iterations=many", "", 2, "quorvalline render: \"Iterations\" takes a number from 1 to 20, not \"many\""},
        {"--set Iterations=21", "", 2, "quorvalline render: \"Iterations\" takes a number from 1 to 20, not \"21\""},
        {"--set \"Y Displace=3\"", "", 2, "no control is named \"Y Displace\""},  // hidden while uniform
        {"--preset Shiny", "", 2,
         "quorvalline render: no preset is named \"Shiny\"; the presets are Default, Gallium, Gradient Background, "
         "Super Chrome"},
        {"--input missing.png", "", 1, "quorvalline: cannot read the input 'missing.png': No such file or directory"},
        {"--input broken.png", "", 1, "quorvalline: cannot read the input 'broken.png': not a picture"},
        {"--output notes.txt/out_%d.png", "", 1, "quorvalline: cannot write into 'notes.txt'"},
        {"--framework cuda --size 32x18", "", 1,
         "quorvalline: the plug-in failed PF_Cmd_SMART_RENDER_GPU with "},
        {"--size 32x18", "OCL_ICD_VENDORS='" + at("no-opencl").string() + "'", 1,
         "quorvalline: OpenCL is not available here"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(dir.path(), "--output seq_%d.png --frames 2 " + c.arguments, c.environment);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << "\n" << r.err;
        EXPECT_EQ(leftovers(dir.path()), (std::vector<std::string>{"broken.png", "no-opencl", "notes.txt"}))
            << c.arguments;
    }
}

}  // namespace
