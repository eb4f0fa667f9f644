// The render command's options and output names, checked before anything is loaded.
#include <gtest/gtest.h>

#include <regex>

#include "FramePattern.h"
#include "Render/PictureLimits.h"
#include "RenderOptions.h"

namespace {

using cli::FramePattern;
using cli::parseRenderOptions;
using cli::UsageError;
using host::kLargestCommandPicturePixels;
using host::kLargestCommandPictureSide;

// A size option's value, WIDTHxHEIGHT.
std::string sizeText(int64_t width, int64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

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

// Usage errors that name what is accepted: output names, sizes above the command's limit, and times and rates that do
// not fit the host's time records (a time past them would wrap, or name frames with numbers that overflow).
TEST(RenderOptions, SaysWhatIsAccepted) {
    constexpr int64_t kSide = kLargestCommandPictureSide;
    constexpr int64_t kRowsAtTheLargestWidth = kLargestCommandPicturePixels / kSide;
    const std::string largestSquare = sizeText(kSide, kSide);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--output", ""}, "--output takes the name of a PNG file, not ''"},
        {{"--output", "out_%02d/frame.png"},
         "--output holds its frame-number field in the file's name, not in a folder's: 'out_%02d/frame.png'"},
        {{"--output", "frame.jpg"}, "--output names a PNG file, whose name ends in .png: not 'frame.jpg'"},
        {{"--output", "/dev/null"}, "--output names a PNG file, whose name ends in .png: not '/dev/null'"},
        {{"--output", "out/"}, "whose name ends in .png: not 'out/'"},
        {{"--output", "f.png%d", "--frames", "2"}, "whose name ends in .png: not 'f.png%d'"},
        {{"--size", largestSquare}, "--size takes " + host::pictureLimitsText() + ", not '" + largestSquare + "'"},
        {{"--size", sizeText(kSide + 1, 1)}, "--size takes " + host::pictureLimitsText()},
        {{"--size", sizeText(1, kSide + 1)}, "--size takes " + host::pictureLimitsText()},
        {{"--size", sizeText(kSide, kRowsAtTheLargestWidth + 1)}, "--size takes " + host::pictureLimitsText()},
        {{"--fps", "0.0001"}, "--fps takes a number from 0.001 to 4294967, not '0.0001'"},
        {{"--fps", "1e308"}, "--fps takes a number from 0.001 to 4294967, not '1e308'"},
        {{"--time", "100000"},
         "--time takes the first frame's time from -89478.485 to 89478.485 seconds at 24 fps, not '100000'"},
        {{"--time", "1e300"}, "not '1e300'"},
        {{"--time", "-89478.486"}, "from -89478.485 to"},
        {{"--time", "89477", "--frames", "48", "--output", "f%d.png"},
         "--time takes the first frame's time from -89478.485 to 89476.526 seconds at 24 fps and 48 frames, not "
         "'89477'"},
        // At slow rates Premiere Pro's count of ticks is the narrower record.
        {{"--time", "4e7", "--fps", "0.001"}, "from -36310201.077 to 36310201.077 seconds at 0.001 fps"},
        {{"--frames", "4294969", "--output", "f%d.png"}, "--frames: at most 4294968 frames fit the host's time "
                                                          "records at 24 fps"},
    };
    for (const auto& [args, message] : cases) {
        try {
            parseRenderOptions(args);
            ADD_FAILURE() << args[1];
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // The ends of what is accepted.
    const std::vector<std::vector<std::string>> accepted = {
        {"--output", "out/Frame_%04d.PNG", "--frames", "2"},
        {"--size", "8192x4320"},
        {"--size", sizeText(kSide, kRowsAtTheLargestWidth)},
        {"--size", sizeText(kRowsAtTheLargestWidth, kSide)},
        {"--fps", "0.001"},
        {"--fps", "4294967"},
        {"--time", "89478.485"},
        {"--time", "-89478.485"},
        {"--time", "89476.526", "--frames", "48", "--output", "f%d.png"},
        {"--frames", "4294968", "--output", "f%d.png", "--time", "-89478.485"},
    };
    for (const auto& args : accepted) EXPECT_NO_THROW(parseRenderOptions(args)) << args[1];
}

// The limits in words: the side, and the count of all pixels in groups of three digits.
TEST(RenderOptions, TheSizeLimitsAreWrittenWithThePixelCountInGroupsOfThreeDigits) {
    const std::regex words(R"(at most (\d+) pixels a side and (\d{1,3}(?:,\d{3})*) pixels in all)");
    const std::string text = host::pictureLimitsText();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(text, parts, words)) << text;
    EXPECT_EQ(parts[1].str(), std::to_string(kLargestCommandPictureSide));
    EXPECT_EQ(std::regex_replace(parts[2].str(), std::regex(","), ""), std::to_string(kLargestCommandPicturePixels));
}

TEST(RenderOptions, HelpIsAnOptionOfItsOwn) {
    EXPECT_TRUE(parseRenderOptions({"--help"}).help);
    EXPECT_TRUE(parseRenderOptions({"--output", "x.jpg", "-h"}).help);  // nothing else is checked then
    EXPECT_FALSE(parseRenderOptions({}).help);
    EXPECT_EQ(parseRenderOptions({"--set", "Hue=-h"}).settings[0].from, "-h");
}


}  // namespace
