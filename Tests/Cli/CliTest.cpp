// The quorvalline command line, run as a user runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace {

using qvtest::Outcome;

// Runs the command in a folder of its own, where the plug-in's log goes, whichever form writes it.
Outcome run(const std::string& arguments) {
    const qvtest::TempDir dir;
    return qvtest::runQuorvalline(dir.path(), arguments);
}

TEST(InfoCommand, ShowsRegistrationAndPropertyListOfBothForms) {
    const Outcome r = run("info");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* expected : {"Quorvalline.aex (Windows library)", "Quorvalline.plugin (macOS bundle)",
                                 "match name   \"VNTRL_Quorvalline\"", "8664  \"EffectMain\"", "mi64  \"EffectMain\"",
                                 "eGLO  0x06008404", "eGL2  0x0B001408", "eVER  0x00088001"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
    }
}

TEST(InfoCommand, ShowsTheGPUDevicesTheHostCanOffer) {
    const Outcome r = run("info");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* expected : {"GPU devices this host can offer:\n", "  OpenCL (framework 1): 1 device\n    device 0  \"",
                                 "  CUDA (framework 3): 1 device\n    device 0  \"no CUDA device (CUDA driver version is "
                                 "insufficient for CUDA runtime version): frames in system memory\"\n"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
    }
}

TEST(InfoCommand, ListsTheRegisteredControlsInTheirGroupsForBothForms) {
    const Outcome r = run("info");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string listing =
        "  controls (global set-up 0, parameter set-up 0, 23 parameters, 19 shown):\n"
        "    1    1  About                 custom control, 250 x 90\n"
        "    2   18  Preset                popup of 6: Choose Preset... | (- | Default | Gallium | "
        "Gradient Background | Super Chrome; default 1; supervised; no keyframes\n"
        "    3    2  Iterations            float slider 1 to 20, default 8\n"
        "    4   19  Seed                  float slider -1000 to 1000, default 0\n"
        "    5   11  Time                  group\n"
        "    6   10    Follow Comp Time    checkbox, default on\n"
        "    7   12    Time Offset         angle, default 0.0 degrees\n"
        "    9   21  Transform             group\n"
        "   10   16    Uniform Displace    checkbox, default on; supervised; starts collapsed\n"
        "   11    4    Displace            float slider 0.0 to 100.0, default 1.0\n"
        "   12    3    (no name)           float slider 0.0 to 100.0, default 1.0; disabled\n"
        "   13   20    Displace Angle      angle, default 0.0 degrees\n"
        "   15    9  Hue                   angle, default 0.0 degrees\n"
        "   16    5  Chromatic             float slider 0.00 to 100.00%, default 50.00%\n"
        "   17   14  Blending              group\n"
        "   18    6    Adding              float slider 0.00 to 100.00%, default 50.00%\n"
        "   19    7    Power               float slider 0.00 to 1000.00, default 300.00\n"
        "   20    8    Multiplier          float slider 0.00 to 1000.00, default 300.00\n"
        "   22   17  Output Alpha          checkbox, default off\n";
    const size_t first = r.out.find(listing);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(listing, first + 1), std::string::npos) << "the second form";
    // What the plug-in writes as it runs goes to standard error.
    EXPECT_EQ(r.out.find("KWT ::"), std::string::npos);
    EXPECT_NE(r.err.find("KWT :: Welcome!"), std::string::npos);
}

TEST(InfoCommand, UnusableModuleGivesOneLineAndFailureStatus) {
    const Outcome r = run("info --plugin /nonexistent/Quorvalline.aex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvalline: cannot load plug-in '/nonexistent/Quorvalline.aex': no such file or folder\n");
}

// Every command answers a wrong command line alike, and every error, of the command line (status 2) or of the run
// (status 1), is said in one form.
TEST(CommandLine, CommandsAnswerAlikeAndEveryErrorIsSaidOneWay) {
    const struct {
        std::string what;
        std::string arguments;
        int status;
        std::string err;
    } cases[] = {
        {"render's unknown option", "render --bogus", 2, "quorvalline: unknown option '--bogus'\n"},
        {"panel's unknown option", "panel --bogus", 2, "quorvalline: unknown option '--bogus'\n"},
        {"info's unknown option", "info --bogus", 2, "quorvalline: unknown option '--bogus'\n"},
        {"render's unknown option after help", "render --help --bogus", 2, "quorvalline: unknown option '--bogus'\n"},
        {"panel's unknown option after help", "panel --help --bogus", 2, "quorvalline: unknown option '--bogus'\n"},
        {"info's unknown option after help", "info --help --bogus", 2, "quorvalline: unknown option '--bogus'\n"},
        {"info's option without its value", "info --plugin", 2, "quorvalline: --plugin needs a value\n"},
        {"a value refused", "render --png-depth 12", 2, "quorvalline: --png-depth takes 8 or 16, not '12'\n"},
        {"a failed run", "render --input missing.png", 1,
         "quorvalline: cannot read the input 'missing.png': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
    const Outcome unknown = run("frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("quorvalline: unknown command 'frobnicate'\nusage: quorvalline render ", 0), 0u)
        << unknown.err;
    const Outcome none = run("");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err.rfind("usage: quorvalline render ", 0), 0u) << none.err;
}

// A bare --help prints the commands, each with its usage; each command's --help prints its own.
TEST(CommandLine, EachCommandAnswersHelpWithItsUsage) {
    const Outcome all = run("--help");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    for (const char* command : {"render", "panel", "info"}) {
        for (const char* help : {"--help", "-h"}) {
            const Outcome r = run(std::string(command) + " " + help);
            EXPECT_EQ(r.status, 0) << command;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind(std::string("usage: quorvalline ") + command + " ", 0), 0u) << r.out;
            EXPECT_NE(all.out.find(r.out), std::string::npos) << command;
        }
    }
    EXPECT_NE(all.out.find("[--host aftereffects|premiere]"), std::string::npos) << all.out;
}

// Where standard output is the product (info and the help texts), output that was lost fails the command: with one
// line naming the error (a full disk; a standard output closed at the start, which once exited 0 with the listing
// lost), or quietly when its reader went away. Besides its own lines, info shows the plug-in's debug output
// ("KWT :: ...") on standard error.
TEST(CommandLine, LostStandardOutputFailsTheCommandsWhoseProductItIs) {
    const auto isPluginLine = [](const std::string& line) { return line.starts_with("KWT :: "); };
    const std::pair<std::string, std::string> losses[] = {{">/dev/full", "No space left on device"},
                                                          {">&-", "Bad file descriptor"}};
    for (const std::string command : {"info", "--help", "render --help", "panel --help", "info --help"}) {
        for (const auto& [redirection, error] : losses) {
            const Outcome lost = run(command + " " + redirection);
            EXPECT_EQ(lost.status, 1) << command << " " << redirection;
            const std::vector<std::string> lines = qvtest::linesOf(lost.err);
            EXPECT_EQ(lines.empty() ? "" : lines.back(), "quorvalline: cannot write the standard output: " + error)
                << command << " " << redirection;
            for (size_t i = 0; i + 1 < lines.size(); ++i) {
                EXPECT_TRUE(isPluginLine(lines[i])) << command << " " << redirection << ": " << lines[i];
            }
        }

        // A reader that went away: the pipe's reading end is closed before the program starts.
        const qvtest::TempDir dir;
        std::vector<std::string> arguments;
        std::istringstream words(command);
        for (std::string word; words >> word;) arguments.push_back(word);
        qvtest::Launch launch(dir.path(), arguments);
        int pipeEnds[2];
        ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        close(pipeEnds[0]);
        launch.standardOutput = pipeEnds[1];
        const Outcome gone = qvtest::runQuorvalline(launch);
        close(pipeEnds[1]);
        EXPECT_EQ(gone.status, 1) << command;
        for (const std::string& line : qvtest::linesOf(gone.err)) EXPECT_TRUE(isPluginLine(line)) << command << ": " << line;
    }
}

// Output names are checked before the plug-in is loaded: nothing is made, not even the plug-in's log.
TEST(CommandLine, OutputNamesAreCheckedBeforeThePluginIsLoaded) {
    const std::string pngNames = " names a PNG file, whose name ends in .png: not ";
    const std::pair<std::string, std::string> cases[] = {
        {"panel --output \"\"", "quorvalline: --output takes the name of a PNG file, not ''\n"},
        {"panel --output pictures/", "quorvalline: --output" + pngNames + "'pictures/'\n"},
        {"panel --output /", "quorvalline: --output" + pngNames + "'/'\n"},
        {"panel --output panel", "quorvalline: --output" + pngNames + "'panel'\n"},
        {"panel --framework cpu --composition .", "quorvalline: --composition" + pngNames + "'.'\n"},
        {"render --output pictures/", "quorvalline: --output" + pngNames + "'pictures/'\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const qvtest::TempDir dir;
        const Outcome r = qvtest::runQuorvalline(dir.path(), arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err, message) << arguments;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << arguments;
    }
}

// Once, a run started with standard output closed failed with "Not a directory": the output folder took the free
// descriptor 1, and the capture of the plug-in's standard output then put its file over it.
TEST(CommandLine, RunsStartedWithStandardStreamsClosedWorkAsWithThemOpen) {
    const std::string commands[] = {"render --framework cpu --size 64x36 --output D/a.png",
                                    "panel --framework cpu --output D/a.png --composition D/b.png"};
    for (const std::string& command : commands) {
        for (const char* closed : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
            const std::string context = command + " " + closed;
            const qvtest::TempDir dir;
            std::filesystem::create_directory(dir.path() / "D");
            for (const char* name : {"D/a.png", "D/b.png"}) std::ofstream(dir.path() / name) << "an earlier file";
            const Outcome r = qvtest::runQuorvalline(dir.path(), command + " " + closed);
            EXPECT_EQ(r.status, 0) << context << ": " << r.err;
            EXPECT_TRUE(qvtest::readText(dir.path() / "D/a.png").starts_with("\x89PNG")) << context;
        }
    }
}

}  // namespace
