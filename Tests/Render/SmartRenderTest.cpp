// Smart render through both forms in the stand-in host: a failing host call skips what follows it, the input is
// checked in again on every way out and no world outlives the frame; a GPU render without pre-render data asks
// the host for nothing.
#include <gtest/gtest.h>

#include "RenderSupport.h"

namespace qvtest {
namespace {

// The member initializers build the effect and the test card before the constructor body runs, so
// device set-up sees a loaded effect for the parameter's form.
class SmartRender : public ::testing::TestWithParam<Form> {
protected:
    SmartRender() { EXPECT_EQ(rendering.setUpDevice(gpuFrameworkOf(GetParam())), PF_Err_NONE); }

    // Used only as a difference between a before and an after reading, so the counter never needs
    // resetting.
    int checkins() { return rendering.app.faults().calls("checkin_layer_pixels"); }
    // After each frame, no GPU world, no CPU world and no acquired suite may remain.
    void expectNothingLeft() {
        EXPECT_EQ(rendering.app.gpu().worlds().alive(), 0u);
        EXPECT_EQ(rendering.app.cpuWorlds().alive(), 0u);
        EXPECT_EQ(rendering.app.suites().outstanding(), 0);
    }

    RenderingEffect rendering{GetParam()};
    const host::Image input = testCard(20, 12);
};

TEST_P(SmartRender, FailingHostCallsEndTheFrameWithTheInputCheckedIn) {
    struct Case {
        const char* call;
        bool onGPU;
        bool rendered;  // whether the output was written before the failure
    };
    const Case cases[] = {
        {"checkout_layer_pixels", true, false},
        {"checkout_output", true, false},
        {"PF_GetPixelFormat", true, false},
        {"PF_GPUDeviceSuite1::GetDeviceInfo", true, false},
        {"PF_GPUDeviceSuite1::CreateGPUWorld", true, false},
        {"PF_GPUDeviceSuite1::GetGPUWorldData", true, false},
        {"checkin_layer_pixels", true, true},
        {"checkout_layer_pixels", false, false},
        {"checkout_output", false, false},
        {"checkin_layer_pixels", false, true},
    };
    // Default settings render on the GPU; only the CPU settings are changed.
    host::FrameSettings gpu, cpu;
    cpu.onGPU = false;
    // Reference outputs, rendered with no fault set, that the failing frames are compared against.
    const host::Image onGPU = rendering.render(input, gpu).output;
    const host::Image onCPU = rendering.render(input, cpu).output;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.onGPU ? " on the GPU" : " on the CPU"));
        rendering.app.faults().clear();
        // Clears the previous case's fault, then makes the named host call fail with
        // PF_Err_OUT_OF_MEMORY.
        rendering.app.faults().fail(c.call, PF_Err_OUT_OF_MEMORY, 1, 1);
        const int checkinsBefore = checkins();
        const host::FrameResult result = rendering.render(input, c.onGPU ? gpu : cpu);
        EXPECT_EQ(result.preRender, PF_Err_NONE);
        EXPECT_EQ(result.render, PF_Err_OUT_OF_MEMORY);
        // Exactly one check-in in every case, even when check-in is the call that fails.
        EXPECT_EQ(checkins(), checkinsBefore + 1);
        const host::Image& expected = c.onGPU ? onGPU : onCPU;
        // When the output was written before the failure, it must equal the reference exactly.
        // Otherwise, if the frame has an output at all, at least one pixel must differ from the
        // reference.
        if (c.rendered) {
            EXPECT_TRUE(picturesMatch(result.output, expected, 0.0f));
        } else if (result.output.width > 0) {
            EXPECT_TRUE(picturesDiffer(result.output, expected, 0.0f));
        }
        expectNothingLeft();
    }
}

// Without the World suite the scoped holder's failure ends the command; the input is checked in all the same.
TEST_P(SmartRender, MissingWorldSuiteStillChecksTheInputIn) {
    // Takes World suite version 2 away from the host until restoreAll.
    rendering.app.suites().withhold(kPFWorldSuite, kPFWorldSuiteVersion2);
    const int checkinsBefore = checkins();
    const host::FrameResult result = rendering.render(input);
    EXPECT_EQ(result.render, A_Err_MISSING_SUITE);
    EXPECT_EQ(result.returnMessage, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(checkins(), checkinsBefore + 1);
    rendering.app.suites().restoreAll();
    expectNothingLeft();
}

// Render callbacks that only count their calls.
int callbackCalls = 0;
// Each of these callbacks only counts its call and returns success, without touching the world it
// is given.
PF_Err countedCheckoutPixels(PF_ProgPtr, A_long, PF_EffectWorld**) {
    ++callbackCalls;
    return PF_Err_NONE;
}
PF_Err countedCheckin(PF_ProgPtr, A_long) {
    ++callbackCalls;
    return PF_Err_NONE;
}
PF_Err countedCheckoutOutput(PF_ProgPtr, PF_EffectWorld**) {
    ++callbackCalls;
    return PF_Err_NONE;
}

// Builds the smart-render input by hand and sends the GPU command straight to the effect. The
// pre-render data is left null by value-initialization. The effect must answer
// PF_Err_INTERNAL_STRUCT_DAMAGED without calling back and without acquiring either suite.
TEST_P(SmartRender, GpuRenderWithoutPreRenderDataAsksTheHostForNothing) {
    PF_SmartRenderInput input{};
    input.gpu_data = rendering.effect.gpuData(0);
    input.what_gpu = gpuFrameworkOf(GetParam());
    // Positional, in the struct's order: check out layer pixels, check in, check out output.
    PF_SmartRenderCallbacks callbacks{countedCheckoutPixels, countedCheckin, countedCheckoutOutput};
    PF_SmartRenderExtra extra{&input, &callbacks};
    // Acquisitions of both suites are summed, so a single total before and after covers them both.
    const long acquisitionsBefore = rendering.app.suites().acquisitions(kPFWorldSuite, kPFWorldSuiteVersion2) +
                                    rendering.app.suites().acquisitions(kPFGPUDeviceSuite, kPFGPUDeviceSuiteVersion1);
    EXPECT_EQ(rendering.effect.send(PF_Cmd_SMART_RENDER_GPU, &extra), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(callbackCalls, 0);
    EXPECT_EQ(rendering.app.suites().acquisitions(kPFWorldSuite, kPFWorldSuiteVersion2) +
                  rendering.app.suites().acquisitions(kPFGPUDeviceSuite, kPFGPUDeviceSuiteVersion1),
              acquisitionsBefore);
}

// Runs every test once for each form, named "Windows" and "MacOS" by formName.
INSTANTIATE_TEST_SUITE_P(Forms, SmartRender, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return formName(info.param); });

}  // namespace
}  // namespace qvtest
