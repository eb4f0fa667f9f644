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

// Drives EffectMain directly, with scripted handlers that record each call (handler name, two
// pointer arguments and a GPU flag) and a scripted behaviour that returns a code or throws. The
// fixture gives every command two params, the first of them a layer, and send captures what the
// effect writes to standard output during that one call into logged. The tests cover several
// things: commands with no handler stay silent, each command reaches its handler with its
// arguments, render commands pass through pre-render and smart render, failures and exceptions
// turn into logged host codes, global commands fail without a basic suite, and parameter lookup
// throws on a missing disk ID.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts each test from the scripted reset state, so calls and behaviour set by an earlier
        // test are not seen here.
        scripted::reset();
        // The render case expects RenderCPU to receive &layer.u.ld, so the first param has to be a
        // layer.
        layer.param_type = PF_Param_LAYER;
        params[0] = &layer;
        params[1] = &other;
    }

    // Sends a command and returns its result; what the effect logged is in `logged`.
    PF_Err send(A_long cmd) {
        // The effect's log lines go to descriptor 1, so capturing it around the one call gives
        // exactly what that command logged.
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
    // The behaviour returns a failure, so any command that reached a handler would return it. Each
    // listed command returns none and logs nothing. The list includes out-of-range values such as
    // -1, 1000 and the lowest A_long.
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
    // About, GlobalSetup, GlobalSetdown, PreRender and SmartRender live beside the dispatch: see
    // GlobalCommandsReachTheirOwnHandlers and RenderCommandsReachPreRenderAndSmartRender.
    const Case cases[] = {
        {PF_Cmd_PARAMS_SETUP, "ParamsSetup", params, &output, false},
        {PF_Cmd_RENDER, "RenderCPU", &layer.u.ld, &output, false},
        {PF_Cmd_USER_CHANGED_PARAM, "UserChangedParam", params, &extra, false},
        {PF_Cmd_UPDATE_PARAMS_UI, "UpdateParamsUI", params, &output, false},
        {PF_Cmd_EVENT, "HandleEvent", params, &extra, false},
        {PF_Cmd_GPU_DEVICE_SETUP, "GPUDeviceSetup", &extra, nullptr, false},
        {PF_Cmd_GPU_DEVICE_SETDOWN, "GPUDeviceSetdown", &extra, nullptr, false},
    };
    for (const Case& c : cases) {
        // Calls are cleared per case, so a size of one shows that this command reached exactly one
        // handler.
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

namespace frame {
// Stub host callbacks: failCheckout makes the first control read fail with out of memory, and the
// pixel and output checkouts hand back these fixed worlds so the test can compare pointers.
PF_EffectWorld input{}, output{};
PF_Err failCheckout(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_ParamDef*) { return PF_Err_OUT_OF_MEMORY; }
PF_Err checkin(PF_ProgPtr, PF_ParamDef*) { return PF_Err_NONE; }
PF_Err checkoutPixels(PF_ProgPtr, A_long, PF_EffectWorld** world) {
    *world = &input;
    return PF_Err_NONE;
}
PF_Err checkoutOutput(PF_ProgPtr, PF_EffectWorld** world) {
    *world = &output;
    return PF_Err_NONE;
}
PF_Err checkinPixels(PF_ProgPtr, A_long) { return PF_Err_NONE; }
}  // namespace frame

TEST_F(Dispatch, RenderCommandsReachPreRenderAndSmartRender) {
    // Pre-render: its flags are set on the extra record it was given, then the first control read fails.
    in.inter.checkout_param = frame::failCheckout;
    in.inter.checkin_param = frame::checkin;
    PF_PreRenderInput preInput{};
    PF_PreRenderOutput preOutput{};
    PF_PreRenderExtra preRender{&preInput, &preOutput, nullptr};
    EXPECT_EQ(EffectMain(PF_Cmd_SMART_PRE_RENDER, &in, &outData, params, &output, &preRender), PF_Err_OUT_OF_MEMORY);
    // The flags are already set on preOutput even though the call failed, because they are written
    // before the first control read.
    EXPECT_EQ(preOutput.flags, PF_RenderOutputFlag_GPU_RENDER_POSSIBLE | PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS);
    ASSERT_NE(preOutput.pre_render_data, nullptr);
    // Pre-render data exists even after the failure and is freed through its own delete function.
    preOutput.delete_pre_render_data_func(preOutput.pre_render_data);

    // Smart render on the CPU: the checked-out worlds reach the CPU fallback.
    PF_SmartRenderCallbacks callbacks{frame::checkoutPixels, frame::checkinPixels, frame::checkoutOutput};
    PF_SmartRenderInput renderInput{};
    PF_SmartRenderExtra smartRender{&renderInput, &callbacks};
    scripted::calls.clear();
    EXPECT_EQ(EffectMain(PF_Cmd_SMART_RENDER, &in, &outData, params, &output, &smartRender), PF_Err_NONE);
    ASSERT_EQ(scripted::calls.size(), 1u);
    EXPECT_EQ(scripted::calls[0].handler, "RenderCPU");
    EXPECT_EQ(scripted::calls[0].first, &frame::input);
    EXPECT_EQ(scripted::calls[0].second, &frame::output);

    // Smart render on the GPU: without pre-render data nothing is checked out.
    scripted::calls.clear();
    // renderInput carries no pre-render data, so the GPU path returns INTERNAL_STRUCT_DAMAGED
    // before any checkout or handler call.
    EXPECT_EQ(EffectMain(PF_Cmd_SMART_RENDER_GPU, &in, &outData, params, &output, &smartRender),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(scripted::calls.empty());
}

TEST_F(Dispatch, HandlerFailureIsLoggedUnderTheCommandName) {
    scripted::behaviour = [] { return PF_Err_BAD_CALLBACK_PARAM; };
    EXPECT_EQ(send(PF_Cmd_RENDER), PF_Err_BAD_CALLBACK_PARAM);
    // rfind at position 0 is a prefix test; the source line number that follows varies, so the
    // rest of the line is matched with find.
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
    // A thrown A_Err comes back as its own code, even zero. Code 13 has no name and prints as
    // PF_Err?UNKNOWN. A standard exception returns 512 with its message, and any other thrown
    // value returns 512 with a generic line.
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
        // After a caught exception, the next command still returns none and logs nothing.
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
        // Each of About, GlobalSetup and GlobalSetdown fails with PF_Err_BAD_CALLBACK_PARAM here,
        // and the failure appears as an exception code logged under that command's name.
        EXPECT_EQ(send(cmd), PF_Err_BAD_CALLBACK_PARAM) << name;
        EXPECT_NE(logged.find(std::string(":EffectMain] :: Try Catch Exception code at event ") + name +
                              " is PF_Err_BAD_CALLBACK_PARAM (516)\n"),
                  std::string::npos)
            << logged;
    }
    // None of the three goes through the scripted handlers.
    EXPECT_TRUE(scripted::calls.empty());
}

TEST(ParameterLookup, MissingDiskIdThrowsTheLookupMessage) {
    // The input layer's disk ID maps to index 0. Disk IDs 23 and -1 are not in parameters, so the
    // lookup must throw and FAIL marks the case where it does not. An empty list throws even for
    // the input layer.
    EXPECT_EQ(param::getID(param::kInputLayer, parameters), 0);
    for (int32_t diskId : {23, -1}) {
        try {
            param::getID(diskId, parameters);
            FAIL() << diskId;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Parameter with given Disk ID not found");
        }
    }
    EXPECT_THROW(param::getID(param::kInputLayer, {}), std::runtime_error);
}

}  // namespace
