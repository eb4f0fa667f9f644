// `quorvalline info` inside the test, whose host can be made to fail: an effect whose set-up fails fails the command.
#include <gtest/gtest.h>

#include "HostError.h"
#include "InfoCommand.h"
#include "TestSupport.h"

namespace {

// Once, info listed what an effect registered even when its set-up failed, and exited 0.
TEST(InfoCommand, AFailedSetUpFailsTheCommandAfterTheListing) {
    const qvtest::TempDir dir;
    const qvtest::ScopedEnv home("HOME", dir.str()), temporary("TMPDIR", dir.str());
    const struct {
        std::string call;
        std::string message;
    } cases[] = {
        {"host_new_handle", "the plug-in failed PF_Cmd_GLOBAL_SETUP with PF_Err_INTERNAL_STRUCT_DAMAGED (512)"},
        {"add_param", "the plug-in failed PF_Cmd_PARAMS_SETUP with PF_Err_OUT_OF_MEMORY (4)"},
    };
    for (const std::string& module : {qvtest::windowsModulePath(), qvtest::macModulePath()}) {
        for (const auto& c : cases) {
            host::HostApplication app;
            app.faults().fail(c.call, PF_Err_OUT_OF_MEMORY);
            qvtest::StreamCapture listing(1);
            try {
                cli::printPlugins(app, {module});
                ADD_FAILURE() << c.call << " did not fail";
            } catch (const host::HostError& e) {
                EXPECT_EQ(e.what(), c.message) << module;
            }
            EXPECT_NE(listing.text().find("  controls (global set-up "), std::string::npos) << module;
        }
    }
}

}  // namespace
