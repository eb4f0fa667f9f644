// The commands' options and output names, and the one reader of their numbers, checked before anything is loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "FramePattern.h"
#include "InfoCommand.h"
#include "NumberText.h"
#include "PanelCommand.h"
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
// Shorthand for the largest accepted side, used to build size texts at and just past the limit.
constexpr int64_t kSide = kLargestCommandPictureSide;
// The most rows a picture of the largest width can have within the pixel limit; integer division
// rounds down, so kSide x this is accepted and one row more is refused.
constexpr int64_t kRowsAtTheLargestWidth = kLargestCommandPicturePixels / kSide;

// A row of an option-error table: what it tests, the command line, and the one message it gets.
struct Refused {
    std::string what;
    std::vector<std::string> args;
    // Compared whole with the error's text, so a message that differs only in a quote or a
    // trailing word fails the row.
    std::string message;
};

// Runs `parse` on every row and expects its UsageError with the row's message.
template <typename Parse>
void expectRefusals(Parse parse, const std::vector<Refused>& rows) {
    // Each row is parsed on its own, and a row that is wrongly taken is reported by its `what`
    // while the remaining rows still run.
    for (const Refused& row : rows) {
        try {
            // Only UsageError is caught, so any other exception escapes and ends the whole test
            // rather than one row.
            parse(row.args);
            ADD_FAILURE() << row.what << ": taken";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), row.message) << row.what;
        }
    }
}

TEST(NumberText, ReadsDecimalNumbersAndNothingElse) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Accepted forms: an explicit sign, a dot with no digits on one side, an exponent in either
    // case, and leading zeros. A value too large for a double reads as infinity instead of being
    // refused, so each option's range must refuse it.
    const std::pair<const char*, double> numbers[] = {
        {"24", 24},     {"-0.5", -0.5},  {"+.5", 0.5},          {"5.", 5},          {"1e3", 1000},
        {"2.5E-1", 0.25}, {"007", 7},    {"1e400", infinity},   {"-1e400", -infinity},  // too large: out of every range
    };
    for (const auto& [text, value] : numbers) EXPECT_EQ(cli::readNumber(text), value) << text;
    // Refused texts: empty, any surrounding whitespace, hexadecimal and hexadecimal-float forms,
    // the words for infinity and not-a-number, a bare sign or dot, doubled signs, an exponent
    // without digits, a second dot, a comma as the decimal mark, trailing letters and a digit
    // outside ASCII.
    for (const char* text : {"", " 5", "5 ", "\t5", "5\n", "0x10", "0X1P3", "1p3", "inf", "-inf", "nan", "infinity",
                             ".", "+", "-", "+-5", "--5", "e5", "1e", "1e+", "1.2.3", "1,5", "5x", "١"}) {
        EXPECT_EQ(cli::readNumber(text), std::nullopt) << text;
    }
    EXPECT_TRUE(cli::isWhole(3));
    EXPECT_FALSE(cli::isWhole(2.5));
    // Infinity counts as whole, so "1e400" frames passes this check and is refused only by the
    // frame-count limit, as the refusal table below expects.
    EXPECT_TRUE(cli::isWhole(infinity));  // left to the range, which refuses it
}

TEST(FramePattern, FillsItsOneFieldAndNothingElse) {
    // Each case pairs a pattern, a frame number and the expected name. The field follows printf's
    // rules: %04d pads with zeros, %3d pads with spaces, %% becomes one '%', a pattern with no
    // field is returned unchanged, and for -4 under %03d the sign counts toward the width, giving
    // "-04".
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
    // "%%d" is an escaped percent followed by a literal 'd', so it holds no field.
    EXPECT_FALSE(FramePattern("a%%d").numbered());
}

TEST(FramePattern, RefusesEveryOtherUseOfPercentNamingTheOption) {
    // Refused uses include another conversion, two fields, a precision, a flag other than zero, a
    // length modifier, a lone trailing '%', and a width too large to be read.
    for (const char* pattern : {"%s.png", "%d_%d.png", "%x.png", "%n", "%.3d", "%-4d", "%l", "end%", "%999999999d"}) {
        try {
            // The second argument is the option's name, which the message starts with.
            FramePattern(pattern, "--composition");
            ADD_FAILURE() << pattern;
        } catch (const UsageError& e) {
            // rfind with position 0 matches only at the start, so this checks that the message
            // begins with the fixed text; the rest quotes the pattern.
            EXPECT_EQ(std::string(e.what()).rfind("--composition may hold one frame-number field (%d, %4d or %04d) "
                                                  "and no other '%': '",
                                                  0),
                      0u)
                << e.what();
        }
    }
}

TEST(RenderOptions, ReadsEveryOption) {
    // --set may be repeated and each one is kept in order; a FROM:TO value is split at the colon
    // into from and to.
    const cli::RenderOptions options = parseRenderOptions(
        {"--output", "out/f_%03d.png", "--framework", "metal", "--preset", "Gallium", "--set", "Hue=0:360", "--set",
         "Output Alpha=on", "--time", "1.5", "--frames", "48", "--fps", "25", "--size", "640x360", "--png-depth", "16"});
    // With no --input the input stays empty, and the built-in test card is rendered instead.
    EXPECT_FALSE(options.input);
    EXPECT_EQ(options.output, "out/f_%03d.png");
    EXPECT_EQ(options.framework, cli::Framework::Metal);
    EXPECT_EQ(options.preset, "Gallium");
    ASSERT_EQ(options.settings.size(), 2u);
    EXPECT_EQ(options.settings[0].name, "Hue");
    EXPECT_EQ(options.settings[0].from, "0");
    EXPECT_EQ(options.settings[0].to, "360");
    EXPECT_EQ(options.settings[1].name, "Output Alpha");
    // A single value sets only `from`, leaving `to` empty.
    EXPECT_FALSE(options.settings[1].to);
    EXPECT_DOUBLE_EQ(options.time, 1.5);
    EXPECT_EQ(options.frames, 48);
    EXPECT_DOUBLE_EQ(options.fps, 25);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_EQ(options.pngDepth, 16);

    EXPECT_TRUE(parseRenderOptions({"--host", "premiere"}).premiere);
    // Only "premiere" sets the flag; "aftereffects" is accepted and leaves it clear.
    EXPECT_FALSE(parseRenderOptions({"--host", "aftereffects"}).premiere);

    // Parsing an empty argument list gives the defaults that every other option starts from.
    const cli::RenderOptions defaults = parseRenderOptions({});
    EXPECT_FALSE(defaults.premiere);
    EXPECT_EQ(defaults.output, "quorvalline.png");
    EXPECT_EQ(defaults.framework, cli::Framework::OpenCL);
    EXPECT_EQ(defaults.width, 1280);
    EXPECT_EQ(defaults.height, 720);
    EXPECT_EQ(defaults.frames, 1);
    EXPECT_EQ(defaults.pngDepth, 8);
}

// Each option's value is read strictly, and one outside the option's range gets the range: an output name that is no
// PNG file's, a size above the host's limit, and times and rates that do not fit the host's time records (a time past
// them would wrap, or name frames with numbers that overflow).
TEST(RenderOptions, RefusesWhatCannotBeMeantSayingWhatIsAccepted) {
    // Each refusal text below ends with the value quoted exactly as it was given.
    const std::string sizes = "--size takes " + host::pictureLimitsText() + ", not ";
    const std::string rates = "--fps takes a number from 0.001 to 4294967, not ";
    const std::string times =
        "--time takes the first frame's time from -89478.485 to 89478.485 seconds at 24 fps, not ";
    // Across the whole time range, 178956.97 s at 24 fps is about 4294967 frame steps, which is
    // 4294968 frames when the first is counted; one frame more is refused.
    const std::string frameCounts = "--frames takes a whole number of at least 1, not ";
    const std::string pngNames = "--output names a PNG file, whose name ends in .png: not ";
    // parseRenderOptions is passed in as the Parse function, and any row that parses without an
    // error fails the test.
    expectRefusals(parseRenderOptions, {
        {"unknown option", {"--bogus"}, "unknown option '--bogus'"},
        {"option without its value", {"--output"}, "--output needs a value"},
        {"unknown host", {"--host", "nuke"}, "--host takes aftereffects or premiere, not 'nuke'"},
        {"unknown framework", {"--framework", "vulkan"}, "--framework takes opencl, metal, cuda or cpu, not 'vulkan'"},
        {"Premiere Pro on the CPU", {"--host", "premiere", "--framework", "cpu"},
         "--host premiere renders through the GPU filter: --framework cpu cannot be used with it"},
        {"a size for an input", {"--input", "a.png", "--size", "8x8"},
         "--size sets the size of the built-in test card; it cannot be used with --input"},
        {"setting without a value", {"--set", "Hue"}, "--set takes CONTROL=VALUE or CONTROL=FROM:TO, not 'Hue'"},
        {"setting without a control", {"--set", "=3"}, "--set takes CONTROL=VALUE or CONTROL=FROM:TO, not '=3'"},

        {"empty output name", {"--output", ""}, "--output takes the name of a PNG file, not ''"},
        {"output not a PNG", {"--output", "frame.jpg"}, pngNames + "'frame.jpg'"},
        {"output a device", {"--output", "/dev/null"}, pngNames + "'/dev/null'"},
        {"output a folder's name", {"--output", "out/"}, pngNames + "'out/'"},
        {"output the root", {"--output", "/"}, pngNames + "'/'"},
        {"output the current folder", {"--output", "."}, pngNames + "'.'"},
        {"frame number after the ending", {"--output", "f.png%d", "--frames", "2"}, pngNames + "'f.png%d'"},
        {"frame number in a folder", {"--output", "out_%02d/frame.png"},
         "--output holds its frame-number field in the file's name, not in a folder's: 'out_%02d/frame.png'"},
        {"other use of percent", {"--output", "%s.png"},
         "--output may hold one frame-number field (%d, %4d or %04d) and no other '%': '%s.png'"},
        {"frames without a frame number", {"--frames", "3"},
         "--output must hold one frame-number field such as %04d when rendering several frames"},

        {"no frames", {"--frames", "0"}, frameCounts + "'0'"},
        {"frames below none", {"--frames", "-1"}, frameCounts + "'-1'"},
        {"part of a frame", {"--frames", "1.5"}, frameCounts + "'1.5'"},
        {"frames not a number", {"--frames", "2x"}, frameCounts + "'2x'"},
        {"frames in hexadecimal", {"--frames", "0x10"}, frameCounts + "'0x10'"},
        {"frames after a space", {"--frames", " 2"}, frameCounts + "' 2'"},
        {"more frames than the time records hold", {"--frames", "4294969", "--output", "f%d.png"},
         "--frames: at most 4294968 frames fit the host's time records at 24 fps"},
        {"frames past a double", {"--frames", "1e400"},
         "--frames: at most 4294968 frames fit the host's time records at 24 fps"},

        {"rate of zero", {"--fps", "0"}, rates + "'0'"},
        {"rate not a number", {"--fps", "fast"}, rates + "'fast'"},
        {"rate in hexadecimal", {"--fps", "0x18"}, rates + "'0x18'"},
        {"rate below the time records", {"--fps", "0.0001"}, rates + "'0.0001'"},
        {"rate above the time records", {"--fps", "1e308"}, rates + "'1e308'"},
        {"rate past a double", {"--fps", "1e400"}, rates + "'1e400'"},

        {"time not a number", {"--time", "soon"}, "--time takes a number, not 'soon'"},
        {"time in hexadecimal", {"--time", "0x10"}, "--time takes a number, not '0x10'"},
        {"time after a space", {"--time", " 5"}, "--time takes a number, not ' 5'"},
        {"time before a space", {"--time", "5 "}, "--time takes a number, not '5 '"},
        {"time infinite", {"--time", "inf"}, "--time takes a number, not 'inf'"},
        {"time past the time records", {"--time", "100000"}, times + "'100000'"},
        {"time just before the time records", {"--time", "-89478.486"}, times + "'-89478.486'"},
        {"time far past the time records", {"--time", "1e300"}, times + "'1e300'"},
        {"time past a double", {"--time", "-1e400"}, times + "'-1e400'"},
        {"last frame past the time records", {"--time", "89477", "--frames", "48", "--output", "f%d.png"},
         "--time takes the first frame's time from -89478.485 to 89476.526 seconds at 24 fps and 48 frames, not "
         "'89477'"},
        // At slow rates Premiere Pro's count of ticks is the narrower record.
        {"time past the ticks at a slow rate", {"--time", "4e7", "--fps", "0.001"},
         "--time takes the first frame's time from -36310201.077 to 36310201.077 seconds at 0.001 fps, not '4e7'"},

        {"size without a height", {"--size", "640"}, "--size takes WIDTHxHEIGHT, e.g. 1280x720, not '640'"},
        {"size after a space", {"--size", " 8x8"}, "--size takes WIDTHxHEIGHT, e.g. 1280x720, not ' 8x8'"},
        {"part of a pixel", {"--size", "8x4.5"}, "--size takes WIDTHxHEIGHT, e.g. 1280x720, not '8x4.5'"},
        {"no width", {"--size", "0x10"}, "--size takes at least 1 pixel a side, not '0x10'"},
        {"width above the limit", {"--size", sizeText(kSide + 1, 1)}, sizes + "'" + sizeText(kSide + 1, 1) + "'"},
        {"height above the limit", {"--size", sizeText(1, kSide + 1)}, sizes + "'" + sizeText(1, kSide + 1) + "'"},
        {"side far above the limit", {"--size", "100000x1"}, sizes + "'100000x1'"},
        {"side past a double", {"--size", "1e400x1"}, sizes + "'1e400x1'"},
        {"pixels above the limit", {"--size", sizeText(kSide, kSide)}, sizes + "'" + sizeText(kSide, kSide) + "'"},
        {"a row above the pixel limit", {"--size", sizeText(kSide, kRowsAtTheLargestWidth + 1)},
         sizes + "'" + sizeText(kSide, kRowsAtTheLargestWidth + 1) + "'"},

        {"depth of another PNG", {"--png-depth", "12"}, "--png-depth takes 8 or 16, not '12'"},
        {"depth in hexadecimal", {"--png-depth", "0x10"}, "--png-depth takes 8 or 16, not '0x10'"},
    });
}

TEST(RenderOptions, TakesTheEndsOfWhatIsAccepted) {
    // Values at the very edges: an upper-case .PNG ending, a name that is only ".png", a size
    // exactly at the pixel limit in both orientations, the lowest and highest rates, a rate
    // written with a sign and an exponent, both time bounds, the last-frame bound, the largest
    // frame count starting at the earliest time, and a whole count written as "2.0".
    const std::vector<std::vector<std::string>> accepted = {
        {"--output", "out/Frame_%04d.PNG", "--frames", "2"},
        {"--output", ".png"},
        {"--size", "8192x4320"},
        {"--size", sizeText(kSide, kRowsAtTheLargestWidth)},
        {"--size", sizeText(kRowsAtTheLargestWidth, kSide)},
        {"--size", "1x1"},
        {"--fps", "0.001"},
        {"--fps", "4294967"},
        {"--fps", "+2.4e1"},
        {"--time", "89478.485"},
        {"--time", "-89478.485"},
        {"--time", "89476.526", "--frames", "48", "--output", "f%d.png"},
        {"--frames", "4294968", "--output", "f%d.png", "--time", "-89478.485"},
        {"--frames", "2.0", "--output", "f%d.png"},
    };
    // Only the first two arguments are streamed, which is enough to tell the rows apart in a
    // failure.
    for (const auto& args : accepted) EXPECT_NO_THROW(parseRenderOptions(args)) << args[0] << " " << args[1];
    // "2.0" is read as a number and then checked for being whole, so it gives exactly 2 frames.
    EXPECT_EQ(parseRenderOptions({"--frames", "2.0", "--output", "f%d.png"}).frames, 2);
}

// The limits in words: the side, and the count of all pixels in groups of three digits.
TEST(RenderOptions, TheSizeLimitsAreWrittenWithThePixelCountInGroupsOfThreeDigits) {
    // The pixel total must be grouped with commas in threes from the right, for example 1,234,567,
    // with no leading comma.
    const std::regex words(R"(at most (\d+) pixels a side and (\d{1,3}(?:,\d{3})*) pixels in all)");
    const std::string text = host::pictureLimitsText();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(text, parts, words)) << text;
    EXPECT_EQ(parts[1].str(), std::to_string(kLargestCommandPictureSide));
    // With the commas removed, the total must equal the constant's plain decimal text.
    EXPECT_EQ(std::regex_replace(parts[2].str(), std::regex(","), ""), std::to_string(kLargestCommandPicturePixels));
}

TEST(RenderOptions, HelpIsAnOptionOfItsOwn) {
    EXPECT_TRUE(parseRenderOptions({"--help"}).help);
    // -h is the short form of --help. With it, the .jpg output name is not checked at all.
    EXPECT_TRUE(parseRenderOptions({"--output", "x.jpg", "-h"}).help);  // nothing else is checked then
    // An unknown option is still refused even when help is asked for.
    EXPECT_THROW(parseRenderOptions({"--help", "--bogus"}), UsageError);
    EXPECT_FALSE(parseRenderOptions({}).help);
    // "-h" as part of a --set value is data, not the help option.
    EXPECT_EQ(parseRenderOptions({"--set", "Hue=-h"}).settings[0].from, "-h");
}

// The panel's pictures are named as render's output is, and checked the same way before anything is loaded.
TEST(PanelOptions, RefusesNamesAndOptionsAsRenderDoes) {
    // The panel's refusal messages begin with whichever option is at fault, --output or
    // --composition, followed by this shared text.
    const std::string pngNames = " names a PNG file, whose name ends in .png: not ";
    // The panel takes no --size option. Its output and composition names follow render's checks,
    // except that neither may be a numbered sequence.
    expectRefusals(cli::parsePanelOptions, {
        {"unknown option", {"--size", "32x18"}, "unknown option '--size'"},
        {"unknown framework", {"--framework", "vulkan"}, "--framework takes opencl, metal, cuda or cpu, not 'vulkan'"},
        {"empty output name", {"--output", ""}, "--output takes the name of a PNG file, not ''"},
        {"output without .png", {"--output", "panel"}, "--output" + pngNames + "'panel'"},
        {"output a folder's name", {"--output", "pictures/"}, "--output" + pngNames + "'pictures/'"},
        {"output the root", {"--output", "/"}, "--output" + pngNames + "'/'"},
        {"output the current folder", {"--output", "."}, "--output" + pngNames + "'.'"},
        {"output a numbered sequence", {"--output", "panel_%04d.png"},
         "--output names one picture, not a numbered sequence: 'panel_%04d.png'"},
        {"composition not a PNG", {"--framework", "cpu", "--composition", "window.txt"},
         "--composition" + pngNames + "'window.txt'"},
        {"composition empty", {"--framework", "cpu", "--composition", ""},
         "--composition takes the name of a PNG file, not ''"},
        {"composition other use of percent", {"--framework", "cpu", "--composition", "w%s.png"},
         "--composition may hold one frame-number field (%d, %4d or %04d) and no other '%': 'w%s.png'"},
        {"composition a numbered sequence", {"--framework", "cpu", "--composition", "w_%d.png"},
         "--composition names one picture, not a numbered sequence: 'w_%d.png'"},
        {"composition frame number in a folder", {"--framework", "cpu", "--composition", "w_%d/w.png"},
         "--composition holds its frame-number field in the file's name, not in a folder's: 'w_%d/w.png'"},
        {"composition on the GPU", {"--composition", "window.png"},
         "--composition names the composition window's picture, which only --framework cpu draws"},
        {"both pictures one file", {"--framework", "cpu", "--output", "same.png", "--composition", "./same.png"},
         "--output and --composition name the same file"},
    });
    // The composition name is accepted with an upper-case ending and kept exactly as written.
    EXPECT_EQ(cli::parsePanelOptions({"--framework", "cpu", "--composition", "w.PNG"}).composition, "w.PNG");
}

TEST(InfoOptions, ReadsModulesAndRefusesWhatRenderRefuses) {
    // --plugin may be repeated, and the paths are kept in the order given.
    EXPECT_EQ(cli::parseInfoOptions({"--plugin", "a.aex", "--plugin", "b.plugin"}).plugins,
              (std::vector<std::string>{"a.aex", "b.plugin"}));
    EXPECT_EQ(cli::parseInfoOptions({}).plugins.size(), 2u);  // both forms
    EXPECT_TRUE(cli::parseInfoOptions({"-h"}).help);
    // As with render, asking for help does not stop an unknown option from being refused.
    expectRefusals(cli::parseInfoOptions, {
        {"unknown option", {"--bogus"}, "unknown option '--bogus'"},
        {"unknown option after help", {"--help", "--bogus"}, "unknown option '--bogus'"},
        {"module without its path", {"--plugin"}, "--plugin needs a value"},
    });
}

}  // namespace
