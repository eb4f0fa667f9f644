// The command entry on its own: which handler each command reaches with which arguments, and how failures and
// exceptions become logged host codes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include "Quorvalline.h"
#include "ScriptedHandlers.h"
#include "TestSupport.h"

namespace {

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        scripted::reset();
        layer.param_type = PF_Param_LAYER;
        params[0] = &layer;
        params[1] = &other;
    }

    // Sends a command and returns its result; what the effect logged is in `logged`.
    PF_Err send(A_long cmd) {
        qvtest::StreamCapture out(1);
        const PF_Err err = EffectMain(PF_Cmd(cmd), &in, &outData, params, &output, &extra);
        logged = out.text();
        return err;
    }

    PF_InData in{};
    PF_OutData outData{};
    PF_ParamDef layer{}, other{};
    PF_ParamDef* params[2]{};
    PF_LayerDef output{};
    int extra = 0;
    std::string logged;
};

TEST_F(Dispatch, CommandsWithoutHandlerReturnNoErrorAndLogNothing) {
    scripted::behaviour = [] { return PF_Err_BAD_CALLBACK_PARAM; };
    for (A_long cmd : {2, 5, 6, 7, 8, 9, 10, 12, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30, 34, -1, 35, 1000,
                       std::numeric_limits<A_long>::min()}) {
        EXPECT_EQ(send(cmd), PF_Err_NONE) << cmd;
        EXPECT_EQ(logged, "") << cmd;
    }
    EXPECT_TRUE(scripted::calls.empty());
}

TEST_F(Dispatch, EachCommandReachesItsHandlerWithItsArguments) {
    struct Case {
        A_long cmd;
        const char* handler;
        void* first;
        void* second;
        bool gpuFlag;
    };
    // About, GlobalSetup and GlobalSetdown live beside the dispatch: see GlobalCommandsReachTheirOwnHandlers.
    const Case cases[] = {
        {PF_Cmd_PARAMS_SETUP, "ParamsSetup", params, &output, false},
        {PF_Cmd_RENDER, "RenderCPU", &layer.u.ld, &output, false},
        {PF_Cmd_USER_CHANGED_PARAM, "UserChangedParam", params, &extra, false},
        {PF_Cmd_UPDATE_PARAMS_UI, "UpdateParamsUI", params, &output, false},
        {PF_Cmd_EVENT, "HandleEvent", params, &extra, false},
        {PF_Cmd_SMART_PRE_RENDER, "PreRender", &extra, nullptr, false},
        {PF_Cmd_SMART_RENDER, "SmartRender", &extra, nullptr, false},
        {PF_Cmd_SMART_RENDER_GPU, "SmartRender", &extra, nullptr, true},
        {PF_Cmd_GPU_DEVICE_SETUP, "GPUDeviceSetup", &extra, nullptr, false},
        {PF_Cmd_GPU_DEVICE_SETDOWN, "GPUDeviceSetdown", &extra, nullptr, false},
    };
    for (const Case& c : cases) {
        scripted::calls.clear();
        EXPECT_EQ(send(c.cmd), PF_Err_NONE);
        ASSERT_EQ(scripted::calls.size(), 1u) << c.cmd;
        EXPECT_EQ(scripted::calls[0].handler, c.handler);
        EXPECT_EQ(scripted::calls[0].first, c.first) << c.handler;
        EXPECT_EQ(scripted::calls[0].second, c.second) << c.handler;
        EXPECT_EQ(scripted::calls[0].gpuFlag, c.gpuFlag) << c.handler;
        EXPECT_EQ(logged, "");
    }
}

TEST_F(Dispatch, HandlerFailureIsLoggedUnderTheCommandName) {
    scripted::behaviour = [] { return PF_Err_BAD_CALLBACK_PARAM; };
    EXPECT_EQ(send(PF_Cmd_RENDER), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(logged.rfind("KWT :: ERROR [Quorvalline.cpp:", 0) == 0) << logged;
    EXPECT_NE(logged.find(":EffectMain] :: PF_Cmd_RENDER. Code: PF_Err_BAD_CALLBACK_PARAM (516)\n"),
              std::string::npos)
        << logged;
}

TEST_F(Dispatch, ExceptionsBecomeHostCodes) {
    struct Case {
        A_long cmd;
        std::function<PF_Err()> behaviour;
        PF_Err expected;
        std::string text;
    };
    const Case cases[] = {
        {PF_Cmd_USER_CHANGED_PARAM, [] () -> PF_Err { throw A_Err(13); }, 13,
         "Try Catch Exception code at event PF_Cmd_USER_CHANGED_PARAM is PF_Err?UNKNOWN (13)"},
        {PF_Cmd_PARAMS_SETUP, [] () -> PF_Err { throw A_Err(PF_Err_NONE); }, PF_Err_NONE,
         "Try Catch Exception code at event PF_Cmd_PARAMS_SETUP is PF_Err_NONE (0)"},
        {PF_Cmd_RENDER, [] () -> PF_Err { throw A_Err(PF_Err_BAD_CALLBACK_PARAM); }, PF_Err_BAD_CALLBACK_PARAM,
         "Try Catch Exception code at event PF_Cmd_RENDER is PF_Err_BAD_CALLBACK_PARAM (516)"},
        {PF_Cmd_RENDER, [] () -> PF_Err { throw std::runtime_error("Parameter with given Disk ID not found"); }, 512,
         "Try Catch Exception at event PF_Cmd_RENDER. Error is Parameter with given Disk ID not found"},
        {PF_Cmd_EVENT, [] () -> PF_Err { throw 3.5; }, 512, "Try Catch Uknown Exception at event PF_Cmd_EVENT"},
    };
    for (const Case& c : cases) {
        scripted::behaviour = c.behaviour;
        EXPECT_EQ(send(c.cmd), c.expected) << c.text;
        EXPECT_NE(logged.find(":EffectMain] :: " + c.text + "\n"), std::string::npos) << logged;
        // A caught exception leaves the effect usable.
        scripted::behaviour = [] { return PF_Err_NONE; };
        EXPECT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
        EXPECT_EQ(logged, "");
    }
}

TEST_F(Dispatch, GlobalCommandsReachTheirOwnHandlers) {
    // Without a basic suite each of the three fails to acquire its first suite; the failure is logged under the
    // command that reached it. Their work is tested through the built modules.
    qvtest::TempDir home;
    qvtest::ScopedEnv homeEnv("HOME", home.str());
    for (const auto& [cmd, name] : {std::pair{PF_Cmd_ABOUT, "PF_Cmd_ABOUT"},
                                    std::pair{PF_Cmd_GLOBAL_SETUP, "PF_Cmd_GLOBAL_SETUP"},
                                    std::pair{PF_Cmd_GLOBAL_SETDOWN, "PF_Cmd_GLOBAL_SETDOWN"}}) {
        EXPECT_EQ(send(cmd), PF_Err_BAD_CALLBACK_PARAM) << name;
        EXPECT_NE(logged.find(std::string(":EffectMain] :: Try Catch Exception code at event ") + name +
                              " is PF_Err_BAD_CALLBACK_PARAM (516)\n"),
                  std::string::npos)
            << logged;
    }
    EXPECT_TRUE(scripted::calls.empty());
}

TEST(ParameterLookup, MissingDiskIdThrowsTheLookupMessage) {
    EXPECT_EQ(param::getID(0, parameters), 0);
    for (int32_t diskId : {23, -1}) {
        try {
            param::getID(diskId, parameters);
            FAIL() << diskId;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Parameter with given Disk ID not found");
        }
    }
    EXPECT_THROW(param::getID(0, {}), std::runtime_error);
}

}  // namespace
