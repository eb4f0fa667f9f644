// The quorvalline command line, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "TestSupport.h"

namespace {

// Runs the built command-line program through a shell pipe and checks what it prints and the
// status it exits with: the info listing of both module forms and of the host's GPU devices, a
// one-line failure for a module that cannot be loaded, and usage errors. run returns the exit
// status, standard output and standard error of one invocation.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run(const std::string& arguments) {
    qvtest::TempDir dir;
    const std::string errFile = (dir.path() / "stderr").string();
    // popen gives only one stream, so standard error is redirected into a file in a temporary
    // folder and read once the process has exited.
    FILE* pipe = popen((std::string(QV_CLI) + " " + arguments + " 2>" + errFile).c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    // pclose waits for the process to end; a process that did not exit normally, for example one
    // killed by a signal, is reported as status -1 instead of an exit code.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, qvtest::readText(errFile)};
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
                                 "  CUDA (framework 3): unavailable: CUDA driver version is insufficient for CUDA "
                                 "runtime version\n"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
    }
}

TEST(InfoCommand, UnusableModuleGivesOneLineAndFailureStatus) {
    const Outcome r = run("info --plugin /nonexistent/Quorvalline.aex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvalline: cannot load plug-in '/nonexistent/Quorvalline.aex': no such file or folder\n");
}

TEST(CommandLine, UnknownCommandsAndArgumentsAreUsageErrors) {
    // Usage errors exit with 2, a failure in a command exits with 1, and --help exits with 0.
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("frobnicate").status, 2);
    EXPECT_EQ(run("info --bogus").status, 2);
    EXPECT_EQ(run("--help").status, 0);
}

}  // namespace
