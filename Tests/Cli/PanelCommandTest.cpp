// `quorvalline panel` run as a user runs it: the pictures it writes, what it says, and how it fails; and draws
// that fail inside it, which write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include "CommandRuns.h"
#include "HostError.h"
#include "PanelCommand.h"
#include "Render/ImageFiles.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

using qvtest::leftovers;
using qvtest::Outcome;

// Runs `quorvalline <command> <arguments>` in `folder`, with the plug-in's log folders inside it.
Outcome run(const fs::path& folder, const std::string& command, const std::string& arguments,
            const std::string& environment = "") {
    return qvtest::runQuorvalline(folder, command + " " + arguments, environment);
}

int byte(float value) { return int(std::lround(value * 255.0f)); }

// The About picture's rows at the top of the control, opaque, as the picture file holds them.
void expectTheAboutPicture(const host::Image& panel) {
    const host::Image file = host::readImage(QV_ABOUT_IMAGE);
    for (int y = 0; y < file.height; ++y) {
        for (int x = 0; x < file.width; ++x) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(byte(panel.pixel(x, y)[c]), byte(file.pixel(x, y)[c])) << x << "," << y;
            ASSERT_EQ(byte(panel.pixel(x, y)[3]), 255) << x << "," << y;
        }
    }
}

// How many pixels of the status line's row are not the box's grey.
int statusLineInk(const host::Image& panel) {
    int ink = 0;
    for (int y = 70; y < panel.height; ++y) {
        for (int x = 0; x < panel.width; ++x) {
            const float* p = panel.pixel(x, y);
            if (byte(p[0]) != 28 || byte(p[1]) != 28 || byte(p[2]) != 28) ++ink;
        }
    }
    return ink;
}

class PanelCommand : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
};

TEST_F(PanelCommand, WritesTheAboutControlOfEachFormWithItsStatusLine) {
    for (const std::string framework : {"opencl", "metal"}) {
        const Outcome r = run(dir.path(), "panel", "--framework " + framework + " --output " + framework + ".png");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string name = framework == "opencl" ? "OpenCL" : "Metal";
        EXPECT_NE(r.err.find("wrote " + framework + ".png (the effect panel's About control, 250x90, " + name + ")\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("the plug-in's log: "), std::string::npos) << r.err;
        const host::Image panel = host::readImage(at(framework + ".png").string());
        ASSERT_EQ(panel.width, 250);
        ASSERT_EQ(panel.height, 90);
        expectTheAboutPicture(panel);
        EXPECT_GT(statusLineInk(panel), 50) << framework;  // "GPU:" and the device after the frame
    }
    // The macOS stand-in stands for a supported macOS, on which the effect asks for the GPU by name.
    const std::string log = qvtest::readText(at("Desktop/Vantorell/com.vtl.quorvalline.log"));
    EXPECT_NE(log.find("KWT :: Current macOS version: 14.7.1\n"), std::string::npos) << log;
    EXPECT_NE(log.find(", OS: 14.7.1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("GPU: Unknown"), std::string::npos) << log;
    EXPECT_EQ(leftovers(dir.path()), (std::vector<std::string>{"metal.png", "opencl.png"}));
}

// The composition window is the CPU frame (as `quorvalline render` writes it) with red text over it in the notice's
// rows only.
TEST_F(PanelCommand, OnTheCPUAlsoWritesTheCompositionWindowWithTheNotice) {
    const Outcome r = run(dir.path(), "panel", "--framework cpu --composition window/notice.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Quorvalline says:\n  Wrong Settings for GPU Acceleration\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wrote panel.png (the effect panel's About control, 250x90, CPU)\n"
                         "wrote window/notice.png (the composition window, 640x360, CPU)\n"),
              std::string::npos)
        << r.err;
    const host::Image panel = host::readImage(at("panel.png").string());
    expectTheAboutPicture(panel);
    EXPECT_GT(statusLineInk(panel), 50);  // the warning

    ASSERT_EQ(run(dir.path(), "render", "--framework cpu --size 640x360 --frames 2 --output frame_%d.png").status, 0);
    const host::Image frame = host::readImage(at("frame_1.png").string());
    const host::Image window = host::readImage(at("window/notice.png").string());
    ASSERT_EQ(window.width, 640);
    ASSERT_EQ(window.height, 360);
    int red = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const float* w = window.pixel(x, y);
            const float* f = frame.pixel(x, y);
            if (std::equal(w, w + 4, f, [](float a, float b) { return byte(a) == byte(b); })) continue;
            ASSERT_TRUE(y >= 10 && y < 49 && x >= 10) << x << "," << y;
            ASSERT_TRUE(w[0] >= f[0] && w[1] <= f[1] && w[2] <= f[2]) << x << "," << y;
            ++red;
        }
    }
    EXPECT_GT(red, 500);
}

TEST_F(PanelCommand, FailuresSayOneThingAndWriteNothing) {
    std::ofstream(at("notes.txt")) << "not a folder";
    fs::create_directory(at("no-opencl"));
    struct Case {
        std::string arguments;
        std::string environment;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--framework vulkan", "", 2,
         "quorvalline: --framework takes opencl, metal, cuda or cpu, not 'vulkan'"},
        {"--size 32x18", "", 2, "quorvalline: unknown option '--size'"},
        {"--composition window.png", "", 2,
         "quorvalline: --composition names the composition window's picture, which only --framework cpu draws"},
        {"--framework cpu --output same.png --composition ./same.png", "", 2,
         "quorvalline: --output and --composition name the same file"},
        {"--output panel_%04d.png", "", 2,
         "quorvalline: --output names one picture, not a numbered sequence: 'panel_%04d.png'"},
        {"--output notes.txt/panel.png", "", 1, "quorvalline: cannot write into 'notes.txt'"},
        // The panel's picture could be written, the composition window's could not: neither is.
        {"--framework cpu --composition notes.txt/window.png", "", 1, "quorvalline: cannot write into 'notes.txt'"},
        {"--framework cuda", "", 1,
         "quorvalline: the plug-in failed PF_Cmd_SMART_RENDER_GPU with PF_Err_INTERNAL_STRUCT_DAMAGED (512): CUDA "
         "Assert: "},
        {"", "OCL_ICD_VENDORS='" + at("no-opencl").string() + "'", 1, "quorvalline: OpenCL is not available here"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(dir.path(), "panel", c.arguments, c.environment);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.arguments << "\n" << r.err;
        EXPECT_EQ(leftovers(dir.path()), (std::vector<std::string>{"no-opencl", "notes.txt"})) << c.arguments;
    }
}

// Once, an interrupted panel left its new folders and its lock file, and one whose pictures named their folder by
// two spellings left the folders of the second. Here the panel is held as it loads the plug-in, its folders and
// lock made, and the signal comes then.
TEST_F(PanelCommand, AnInterruptedPanelRemovesWhatItMadeAndEndsByTheSignal) {
    const std::vector<std::string> outputs[] = {
        {"--framework", "metal", "--output", "new/deeper/p.png"},
        {"--framework", "cpu", "--output", "new/sub/a.png", "--composition", "new/x/../sub/b.png"},
    };
    for (const std::vector<std::string>& names : outputs) {
        for (const int signal : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(names[3] + ", " + strsignal(signal));
            std::vector<std::string> arguments{"panel"};
            arguments.insert(arguments.end(), names.begin(), names.end());
            qvtest::Launch launch(dir.path(), arguments);
            qvtest::ProgramHold hold(launch, qvtest::HoldPoint::PluginLoad);
            qvtest::RunningCommand panel(launch);
            ASSERT_TRUE(hold.waitUntilHeld());
            EXPECT_FALSE(qvtest::hiddenRenderFiles(at(names[3]).parent_path()).empty());
            kill(panel.pid(), signal);
            EXPECT_TRUE(qvtest::waitUntilTaken(panel.pid(), signal));
            hold.letGo();  // a panel that took no heed of the signal goes on, to end otherwise
            const Outcome ended = panel.finish();
            EXPECT_EQ(ended.signal, signal) << ended.err;
            EXPECT_FALSE(fs::exists(at("new")));
        }
    }
}

// A draw the effect cannot finish, in the effect panel or in the composition window after the panel was drawn,
// writes neither picture and leaves an earlier picture of the same name as it was.
TEST_F(PanelCommand, AFailedDrawWritesNothing) {
    const qvtest::ScopedEnv home("HOME", dir.str()), temporary("TMPDIR", dir.str());
    std::ofstream(at("panel.png")) << "an earlier picture";
    struct Case {
        cli::Framework framework;
        std::string call;
        int fromCall;
    };
    const Case cases[] = {
        {cli::Framework::OpenCL, "DRAWBOT_SurfaceSuite2::DrawImage", 1},
        {cli::Framework::CPU, "DRAWBOT_SupplierSuite1::NewImageFromBuffer", 1},
        {cli::Framework::CPU, "DRAWBOT_SurfaceSuite2::DrawString", 2},  // the first of the composition window's
    };
    for (const Case& c : cases) {
        host::HostApplication app;
        app.faults().fail(c.call, PF_Err_OUT_OF_MEMORY, c.fromCall);
        cli::PanelOptions options;
        options.framework = c.framework;
        options.output = at("panel.png").string();
        options.composition = at("panel-composition.png").string();
        try {
            cli::writePanelPictures(app, options);
            ADD_FAILURE() << c.call << " did not fail";
        } catch (const host::HostError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("the plug-in failed PF_Cmd_EVENT with PF_Err_OUT_OF_MEMORY (4)", 0), 0u)
                << e.what();
        }
        EXPECT_EQ(leftovers(dir.path()), (std::vector<std::string>{"panel.png"})) << c.call;
        EXPECT_EQ(qvtest::readText(at("panel.png")), "an earlier picture") << c.call;
    }
}

}  // namespace
