// The render command's options and output names, checked before anything is loaded; and the PNG files it
// writes.
#include <gtest/gtest.h>

#include <fstream>

#include <stb/stb_image.h>

#include "FramePattern.h"
#include "OutputFiles.h"
#include "HostError.h"
#include "Render/ImageFiles.h"
#include "Render/TestCard.h"
#include "RenderOptions.h"
#include "TestSupport.h"

namespace {

using cli::FramePattern;
using cli::parseRenderOptions;
using cli::UsageError;

TEST(FramePattern, FillsItsOneFieldAndNothingElse) {
    const std::tuple<const char*, long, const char*> cases[] = {
        {"out/frame_%04d.png", 7, "out/frame_0007.png"},
        {"frame_%d.png", 12, "frame_12.png"},
        {"f%3d.png", 5, "f  5.png"},
        {"100%%_%02d.png", 3, "100%_03.png"},
        {"plain.png", 9, "plain.png"},
        {"neg_%03d.png", -4, "neg_-04.png"},
    };
    for (const auto& [pattern, frame, name] : cases) EXPECT_EQ(FramePattern(pattern).name(frame), name) << pattern;
    EXPECT_TRUE(FramePattern("a%d").numbered());
    EXPECT_FALSE(FramePattern("a%%d").numbered());
}

TEST(FramePattern, RefusesEveryOtherUseOfPercent) {
    for (const char* pattern : {"%s.png", "%d_%d.png", "%x.png", "%n", "%.3d", "%-4d", "%l", "end%", "%999999999d"}) {
        EXPECT_THROW(FramePattern{pattern}, UsageError) << pattern;
    }
}

TEST(RenderOptions, ReadsEveryOption) {
    const cli::RenderOptions options = parseRenderOptions(
        {"--output", "out/f_%03d.png", "--framework", "metal", "--preset", "Gallium", "--set", "Hue=0:360", "--set",
         "Output Alpha=on", "--time", "1.5", "--frames", "48", "--fps", "25", "--size", "640x360", "--png-depth", "16"});
    EXPECT_FALSE(options.input);
    EXPECT_EQ(options.output, "out/f_%03d.png");
    EXPECT_EQ(options.framework, cli::Framework::Metal);
    EXPECT_EQ(options.preset, "Gallium");
    ASSERT_EQ(options.settings.size(), 2u);
    EXPECT_EQ(options.settings[0].name, "Hue");
    EXPECT_EQ(options.settings[0].from, "0");
    EXPECT_EQ(options.settings[0].to, "360");
    EXPECT_EQ(options.settings[1].name, "Output Alpha");
    EXPECT_FALSE(options.settings[1].to);
    EXPECT_DOUBLE_EQ(options.time, 1.5);
    EXPECT_EQ(options.frames, 48);
    EXPECT_DOUBLE_EQ(options.fps, 25);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_EQ(options.pngDepth, 16);

    EXPECT_TRUE(parseRenderOptions({"--host", "premiere"}).premiere);
    EXPECT_FALSE(parseRenderOptions({"--host", "aftereffects"}).premiere);

    const cli::RenderOptions defaults = parseRenderOptions({});
    EXPECT_FALSE(defaults.premiere);
    EXPECT_EQ(defaults.output, "quorvalline.png");
    EXPECT_EQ(defaults.framework, cli::Framework::OpenCL);
    EXPECT_EQ(defaults.width, 1280);
    EXPECT_EQ(defaults.height, 720);
    EXPECT_EQ(defaults.frames, 1);
    EXPECT_EQ(defaults.pngDepth, 8);
}

TEST(RenderOptions, RefusesWhatCannotBeMeant) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "0"},      {"--frames", "3"},          {"--frames", "2x"},        {"--fps", "0"},
        {"--fps", "fast"},      {"--time", "soon"},         {"--size", "640"},         {"--size", "0x10"},
        {"--size", "99999x2"},  {"--png-depth", "12"},      {"--framework", "vulkan"}, {"--set", "Hue"},
        {"--set", "=3"},        {"--bogus"},                {"--output"},              {"--input", "a.png", "--size", "8x8"},
        {"--output", "%s.png"}, {"--host", "nuke"},         {"--host", "premiere", "--framework", "cpu"},
    };
    for (const auto& args : cases) EXPECT_THROW(parseRenderOptions(args), UsageError) << args[0];
}

TEST(PngFiles, RoundTripAtBothDepthsAndLeaveNothingOnFailure) {
    qvtest::TempDir dir;
    const host::Image card = host::makeTestCard(37, 21);
    for (int depth : {8, 16}) {
        const std::string file = (dir.path() / ("card" + std::to_string(depth) + ".png")).string();
        host::writePng(card, file, depth);
        EXPECT_EQ(stbi_is_16_bit(file.c_str()) != 0, depth == 16);
        const host::Image back = host::readImage(file);
        ASSERT_EQ(back.width, 37);
        ASSERT_EQ(back.height, 21);
        const float step = depth == 16 ? 1.0f / 65535 : 1.0f / 255;
        for (size_t i = 0; i < card.rgba.size(); ++i) ASSERT_NEAR(back.rgba[i], card.rgba[i], step / 2 + 1e-6f);
    }
    EXPECT_THROW(host::writePng(card, (dir.path() / "missing" / "x.png").string(), 8), host::HostError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

}  // namespace

namespace {

TEST(OutputFiles, PutFramesInPlaceOnlyWhenTheRenderFinishes) {
    qvtest::TempDir dir;
    const host::Image card = host::makeTestCard(8, 8);
    const std::string pattern = (dir.path() / "new" / "deeper" / "f_%02d.png").string();
    std::filesystem::create_directory(dir.path() / "kept");
    std::ofstream(dir.path() / "kept" / "f_01.png") << "an earlier render";
    {
        // A render that fails after two frames: the frames, and the folders it made for them, go again.
        cli::OutputFiles outputs(pattern, 0);
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "new" / "deeper"));
        outputs.write(card, 0, 8);
        outputs.write(card, 1, 8);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
    {
        // Over an earlier render's files: untouched until the new render is complete.
        cli::OutputFiles outputs((dir.path() / "kept" / "f_%02d.png").string(), 0);
        outputs.write(card, 1, 8);
        EXPECT_EQ(qvtest::readText(dir.path() / "kept" / "f_01.png"), "an earlier render");
    }
    EXPECT_EQ(qvtest::readText(dir.path() / "kept" / "f_01.png"), "an earlier render");
    cli::OutputFiles outputs((dir.path() / "kept" / "f_%02d.png").string(), 0);
    outputs.write(card, 1, 8);
    outputs.commit();
    EXPECT_EQ(host::readImage((dir.path() / "kept" / "f_01.png").string()).width, 8);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "kept"), {}), 1);
}

}  // namespace
