// How a frame render of the GPU filter fails: host calls that fail at each step, a parameter that cannot be read,
// and a GPU render that fails; the frames the render made are given back on every path.
#include <gtest/gtest.h>

#include <Metal/Metal.hpp>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "LoadedFilter.h"
#include "PictureComparison.h"

namespace {

using qvtest::Form;
using qvtest::LoadedFilter;

constexpr prSuiteError kCallFailed = suiteError_InvalidCall;  // what the failing host call answers

class FilterFailure : public ::testing::TestWithParam<Form> {
protected:
    LoadedFilter loaded{GetParam()};
    host::FilterInstance instance{loaded.filter, loaded.params()};
    const host::Image input = qvtest::testPicture(40, 30);

    void SetUp() override { ASSERT_EQ(instance.creation(), suiteError_NoError); }

    host::FilterFrameResult render() { return host::renderFilterFrame(instance, input, {.clipSeconds = 0.25}); }

    std::string renderFunction() const { return GetParam() == Form::Windows ? "GPUQuorvalline::Render" : "Render"; }
    bool logged(const std::string& file, const std::string& function, const std::string& text) const {
        return qvtest::containsErrorLine(loaded.log(), qvtest::errorLine(file, function, text));
    }
};

TEST_P(FilterFailure, AFailedHostCallEndsTheRenderAsItsStepDecides) {
    struct Case {
        const char* call;
        int fromCall;
        prSuiteError result;
        std::optional<std::string> message;
        bool outputMade;
    };
    const std::string noDestination = "Destination buffer is not available.";
    const std::string noIntermediate = "Cannot allocate Intermediate buffer";
    const std::vector<Case> cases = {
        // Before the output frame: the output slot keeps the host's frame, and the render stops at the
        // intermediate frame, which was never made.
        {"PrSDKTimeSuite::GetTicksPerSecond", 1, suiteError_Fail, noIntermediate, false},
        {"PrSDKPPixSuite::GetPixelFormat", 1, suiteError_Fail, noIntermediate, false},
        {"PrSDKGPUDeviceSuite::GetGPUPPixDeviceIndex", 1, suiteError_Fail, noIntermediate, false},
        {"PrSDKPPixSuite::GetPixelAspectRatio", 1, suiteError_Fail, noIntermediate, false},
        {"PrSDKPPix2Suite::GetFieldOrder", 1, suiteError_Fail, noIntermediate, false},
        // The output frame itself, then the frames after it.
        {"PrSDKGPUDeviceSuite::CreateGPUPPix", 1, suiteError_Fail, noDestination, false},
        {"PrSDKPPixSuite::GetRowBytes", 1, suiteError_Fail, noIntermediate, true},
        {"PrSDKGPUDeviceSuite::CreateGPUPPix", 2, suiteError_Fail, noIntermediate, true},
        // After the intermediate frame: the host's code comes back, and the intermediate frame is disposed of.
        {"PrSDKGPUDeviceSuite::GetGPUPPixData", 2, kCallFailed, std::nullopt, true},
        {"PrSDKPPixSuite::GetBounds", 1, kCallFailed, std::nullopt, true},
        {"PrSDKPPixSuite::GetRowBytes", 2, kCallFailed, std::nullopt, true},
        {"PrSDKPPixSuite::Dispose", 1, kCallFailed, std::nullopt, true},
    };
    host::HostApplication& app = loaded.app();
    for (const Case& c : cases) {
        const std::string what = std::string(c.call) + " from call " + std::to_string(c.fromCall);
        const int disposals = app.faults().calls("PrSDKPPixSuite::Dispose");
        app.faults().fail(c.call, kCallFailed, c.fromCall, 1);
        const host::FilterFrameResult result = render();
        app.faults().clear();

        EXPECT_EQ(result.render, c.result) << what;
        EXPECT_EQ(result.outputReplaced, c.outputMade) << what;
        if (c.message) {
            EXPECT_TRUE(logged("Quorvalline_PrGPU.cpp", renderFunction(), *c.message)) << what;
        }
        // The intermediate frame is disposed of whenever it was made, a failure after it included.
        const bool intermediateMade = c.outputMade && c.message != noIntermediate;
        EXPECT_EQ(app.faults().calls("PrSDKPPixSuite::Dispose") - disposals, intermediateMade ? 1 : 0) << what;
        // A refused disposal leaves the intermediate frame to the host, which gives it back when it ends.
        const bool disposalRefused = std::string(c.call) == "PrSDKPPixSuite::Dispose";
        EXPECT_EQ(app.premiere().frames().alive(), disposalRefused ? 1u : 0u) << what;
    }
}

TEST_P(FilterFailure, TheTimeSuiteFailingMakesNoFrame) {
    loaded.app().faults().fail("PrSDKTimeSuite::GetTicksPerSecond", kCallFailed);
    const host::FilterFrameResult result = render();
    EXPECT_EQ(static_cast<uint32_t>(result.render), 0x80000000u);
    EXPECT_EQ(loaded.app().faults().calls("PrSDKGPUDeviceSuite::CreateGPUPPix"), 0);
    EXPECT_TRUE(logged("Quorvalline_PrGPU.cpp", renderFunction(), "Cannot allocate Intermediate buffer"));
}

// A parameter that cannot be read is logged with the host's result as a number and reads as 0; the render goes on.
TEST_P(FilterFailure, AFailedParameterReadIsLoggedAndReadsAsZero) {
    loaded.set("Uniform Displace", 0);
    loaded.set("Displace", 40);
    // "Displace" is the first parameter the render reads.
    loaded.app().faults().fail("PrSDKVideoSegmentSuite::GetParam", suiteError_InvalidParms, 1, 1);
    const host::FilterFrameResult failedRead = render();
    EXPECT_EQ(failedRead.render, suiteError_NoError);
    const std::string function = GetParam() == Form::Windows ? "PrGPUFilterBase::GetParam" : "GetParam";
    EXPECT_TRUE(logged("PrGPUFilterModule.h", function, "-2147483647"));

    loaded.set("Displace", 0);
    const host::FilterFrameResult zero = render();
    const host::FilterFrameResult displaced = [&] {
        loaded.set("Displace", 40);
        return render();
    }();
    EXPECT_TRUE(qvtest::picturesMatch(failedRead.output, zero.output, 0.0f));
    EXPECT_TRUE(qvtest::picturesDiffer(failedRead.output, displaced.output, 0.01f));
}

// Without an input frame the render stops before it asks the host anything.
TEST_P(FilterFailure, NoInputFrameFailsBeforeAnyHostCall) {
    host::HostApplication& app = loaded.app();
    host::PPixFrames& frames = app.premiere().frames();
    PPixHand input = nullptr;
    ASSERT_EQ(frames.create(instance.device(), PrPixelFormat_GPU_BGRA_4444_32f, 8, 8, 1, 1, prFieldsNone, &input, 0),
              suiteError_NoError);
    const PPixHand noFrame = nullptr;
    struct Case {
        const char* name;
        const PPixHand* frames;
        size_t count;
    };
    const Case cases[] = {
        {"no frame array", nullptr, 1},
        {"no frames counted", &input, 0},
        {"a null first frame", &noFrame, 1},
    };
    const char* const hostCalls[] = {"PrSDKTimeSuite::GetTicksPerSecond", "PrSDKVideoSegmentSuite::GetParam",
                                     "PrSDKPPixSuite::GetPixelFormat", "PrSDKGPUDeviceSuite::CreateGPUPPix"};
    const PrGPUFilterRenderParams params{host::ticksOf(0.25), host::ticksOf(0.25), 8, 8, 1, 1, prFieldsNone};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PPixHand output = input;
        const size_t linesBefore = loaded.log().size();
        EXPECT_EQ(static_cast<uint32_t>(instance.render(params, c.frames, c.count, &output)), 0x80000000u);
        EXPECT_EQ(output, input) << "the output slot is left alone";
        for (const char* call : hostCalls) EXPECT_EQ(app.faults().calls(call), 0) << call;
        const std::vector<std::string> log = loaded.log();
        ASSERT_EQ(log.size(), linesBefore + 1);
        EXPECT_TRUE(std::regex_match(log.back(), qvtest::errorLine("Quorvalline_PrGPU.cpp", renderFunction(),
                                                                   "Source buffer is not available.")));
    }
    frames.dispose(input);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FilterFailure, ::testing::ValuesIn(qvtest::bothForms()), qvtest::formName);

// The Metal stand-in's command buffer reports an error at once; the intermediate frame is disposed of all the same.
TEST(FilterGPUFailure, AFailedGPURenderStillDisposesOfTheIntermediateFrame) {
    LoadedFilter loaded(Form::MacOS);
    host::FilterInstance instance(loaded.filter, loaded.params());
    ASSERT_EQ(instance.creation(), suiteError_NoError);
    PF_GPUDeviceInfo device{};
    ASSERT_EQ(loaded.app().gpu().deviceInfo(0, &device), PF_Err_NONE);
    auto* metal = static_cast<MTL::Device*>(device.devicePV);
    metal->setStandInFault(MTL::StandInFault::CommandBufferError, true);
    const host::FilterFrameResult result = host::renderFilterFrame(instance, qvtest::testPicture(40, 30), {});
    metal->setStandInFault(MTL::StandInFault::CommandBufferError, false);
    EXPECT_EQ(static_cast<uint32_t>(result.render), 0x80000000u);
    EXPECT_EQ(loaded.app().faults().calls("PrSDKPPixSuite::Dispose"), 1);
    EXPECT_EQ(loaded.app().premiere().frames().alive(), 0u);
    const std::vector<std::string> log = loaded.log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("AePrGPU_Errors.h:") != std::string::npos &&
               line.find(":MTLErr] :: Metal error: ") != std::string::npos;
    }));
}


}  // namespace
