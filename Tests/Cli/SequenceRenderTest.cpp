// A sequence renders through the command's pipeline (frames encoded on other threads while the next renders): each
// frame's file holds exactly the pixels that frame has when it is rendered alone, in both host modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "PictureComparison.h"
#include "Render/ImageFiles.h"
#include "TestSupport.h"

namespace {

// The command, in this process: the host looks for the plug-in's forms beside this program.
int render(const std::vector<std::string>& arguments) {
    std::vector<std::string> args{"--size", "160x90", "--png-depth", "16", "--fps", "4"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return cli::renderCommand(args);
}

TEST(SequenceRender, EachFrameIsTheFrameRenderedAlone) {
    const qvtest::TempDir dir;
    const qvtest::ScopedEnv home("HOME", dir.str()), temporary("TMPDIR", dir.str());
    const auto at = [&](const std::string& name) { return (dir.path() / name).string(); };
    for (const std::string host : {"aftereffects", "premiere"}) {
        SCOPED_TRACE(host);
        // Frames 4 to 9: 1 s to 2.25 s at 4 fps, times that the options write exactly.
        ASSERT_EQ(render({"--host", host, "--time", "1", "--frames", "6", "--output", at(host + "_%d.png")}), 0);
        for (int frame = 4; frame < 10; ++frame) {
            const std::string alone = at(host + "_alone.png");
            ASSERT_EQ(render({"--host", host, "--time", std::to_string(frame / 4.0), "--output", alone}), 0);
            const host::Image inSequence = host::readImage(at(host + "_" + std::to_string(frame) + ".png"));
            EXPECT_TRUE(qvtest::picturesMatch(inSequence, host::readImage(alone), 0.0f)) << "frame " << frame;
        }
    }
}

}  // namespace
