// The host's Premiere Pro suites on their own, over the host's OpenCL device: frames and their layout, half-float
// frames, parameters of a node at a time, ticks, memory blocks, and the faults each suite function plays.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "HostApplication.h"
#include "PremiereSuites.h"

namespace {

// A failed acquire is recorded under the suite's name, but the pointer is still returned, possibly
// null, cast to the suite type.
template <typename Suite>
const Suite* acquire(host::HostApplication& app, const char* name, int32_t version) {
    const void* suite = nullptr;
    EXPECT_EQ(app.basicSuite()->AcquireSuite(name, version, &suite), kSPNoError) << name;
    return static_cast<const Suite*>(suite);
}

// Each test gets a fresh host. app is declared before the suite pointers, so it is constructed
// before their initialisers acquire from it.
class PremiereSuites : public ::testing::Test {
protected:
    std::unique_ptr<host::HostApplication> app = std::make_unique<host::HostApplication>(host::HostMode::Premiere);
    const PrSDKPPixSuite* ppix = acquire<PrSDKPPixSuite>(*app, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion);
    const PrSDKPPix2Suite* ppix2 = acquire<PrSDKPPix2Suite>(*app, kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion);
    const PrSDKGPUDeviceSuite* device =
        acquire<PrSDKGPUDeviceSuite>(*app, kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion);

    // Each frame is made on device 0 with pixel aspect 10/11 and upper-first fields, which the
    // layout test reads back.
    PPixHand frame(PrPixelFormat format, int32_t width, int32_t height) {
        PPixHand made = nullptr;
        EXPECT_EQ(device->CreateGPUPPix(0, format, width, height, 10, 11, prFieldsUpperFirst, &made),
                  suiteError_NoError);
        return made;
    }
};

TEST_F(PremiereSuites, AFrameAnswersItsLayoutInEveryFormat) {
    struct Case {
        PrPixelFormat format;
        int32_t pixelBytes;
    };
    // A pixel is four channels: 16 bytes at 32-bit float, 8 at half float.
    for (const Case& c : {Case{PrPixelFormat_GPU_BGRA_4444_32f, 16}, Case{PrPixelFormat_GPU_BGRA_4444_16f, 8}}) {
        PPixHand made = frame(c.format, 7, 3);
        ASSERT_NE(made, nullptr);
        prRect bounds{};
        int32_t rowBytes = 0;
        // deviceIndex starts at 9, so the 0 checked below shows that the call wrote it.
        uint32_t numerator = 0, denominator = 0, deviceIndex = 9;
        PrPixelFormat format = 0;
        prFieldType field = prFieldsNone;
        size_t size = 0;
        void* data = nullptr;
        EXPECT_EQ(ppix->GetBounds(made, &bounds), suiteError_NoError);
        EXPECT_EQ(ppix->GetRowBytes(made, &rowBytes), suiteError_NoError);
        EXPECT_EQ(ppix->GetPixelAspectRatio(made, &numerator, &denominator), suiteError_NoError);
        EXPECT_EQ(ppix->GetPixelFormat(made, &format), suiteError_NoError);
        EXPECT_EQ(ppix2->GetFieldOrder(made, &field), suiteError_NoError);
        EXPECT_EQ(ppix2->GetSize(made, &size), suiteError_NoError);
        EXPECT_EQ(device->GetGPUPPixDeviceIndex(made, &deviceIndex), suiteError_NoError);
        EXPECT_EQ(device->GetGPUPPixData(made, &data), suiteError_NoError);
        // Bounds are top, left, bottom, right, so a 7 x 3 frame gives 0, 0, 3, 7.
        EXPECT_EQ((std::vector<int>{bounds.top, bounds.left, bounds.bottom, bounds.right}),
                  (std::vector<int>{0, 0, 3, 7}));
        // Rows are unpadded: 7 * 16 = 112 bytes at 32f, and 3 * 112 = 336 bytes in all.
        EXPECT_EQ(rowBytes, 7 * c.pixelBytes);
        EXPECT_EQ(size, size_t(3 * 7 * c.pixelBytes));
        EXPECT_EQ(numerator, 10u);
        EXPECT_EQ(denominator, 11u);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(field, prFieldsUpperFirst);
        EXPECT_EQ(deviceIndex, 0u);
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(ppix->Dispose(made), suiteError_NoError);
        // Once disposed, the handle is refused, and a second Dispose is refused too.
        EXPECT_EQ(ppix->GetRowBytes(made, &rowBytes), suiteError_InvalidParms);
        EXPECT_EQ(ppix->Dispose(made), suiteError_InvalidParms);
    }
    // Both the Premiere frame count and the GPU world count drop back to zero, so nothing was left
    // alive.
    EXPECT_EQ(app->premiere().frames().alive(), 0u);
    EXPECT_EQ(app->gpu().worlds().alive(), 0u);
}

TEST_F(PremiereSuites, RefusesFramesItCannotMake) {
    // The handle starts non-null, so the check shows that a refused call writes null.
    PPixHand made = reinterpret_cast<PPixHand>(&made);  // must come back null
    EXPECT_EQ(device->CreateGPUPPix(0, PrPixelFormat_Invalid, 8, 8, 1, 1, prFieldsNone, &made),
              suiteError_InvalidParms);
    EXPECT_EQ(made, nullptr);
    // Device 1 does not exist, and a width of 40000 is refused as well.
    EXPECT_EQ(device->CreateGPUPPix(1, PrPixelFormat_GPU_BGRA_4444_32f, 8, 8, 1, 1, prFieldsNone, &made),
              suiteError_InvalidParms);
    EXPECT_EQ(device->CreateGPUPPix(0, PrPixelFormat_GPU_BGRA_4444_32f, 40000, 8, 1, 1, prFieldsNone, &made),
              suiteError_InvalidParms);
    EXPECT_EQ(app->premiere().frames().alive(), 0u);
}

// Half-float frames hold what the host writes to half precision; the image processing suite converts between
// formats on the device.
TEST_F(PremiereSuites, HalfFloatFramesRoundTripAndConvert) {
    const auto* processing = acquire<PrSDKGPUImageProcessingSuite>(*app, kPrSDKGPUImageProcessingSuite,
                                                                   kPrSDKGPUImageProcessingSuiteVersion);
    // Values of 2.0 and -1.0 lie outside 0 to 1; the exact comparison below shows they pass
    // through unclamped.
    const std::vector<float> pixels = {0.0f, 0.5f, 1.0f, 0.25f, 2.0f, -1.0f, 0.1f, 1.0f};  // 2 x 1
    PPixHand full = frame(PrPixelFormat_GPU_BGRA_4444_32f, 2, 1);
    PPixHand half = frame(PrPixelFormat_GPU_BGRA_4444_16f, 2, 1);
    host::PPixFrames& frames = app->premiere().frames();
    ASSERT_EQ(frames.upload(full, pixels), suiteError_NoError);
    ASSERT_EQ(processing->PixelFormatConvert(full, half), suiteError_NoError);

    std::vector<float> back(8);
    ASSERT_EQ(frames.download(half, back), suiteError_NoError);
    // Each value must come back as exactly its own rounding to half precision.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(back[i], float(_Float16(pixels[i]))) << i;
    EXPECT_EQ(back[6], 0.0999755859375f);  // 0.1 to the nearest half

    PPixHand small = frame(PrPixelFormat_GPU_BGRA_4444_16f, 1, 1);
    // The frames differ in size, so the conversion is refused.
    EXPECT_EQ(processing->PixelFormatConvert(full, small), suiteError_InvalidParms);
    // Every frame is disposed here, including the half-float frame the conversion wrote.
    for (PPixHand made : {full, half, small}) ppix->Dispose(made);
}

// The definition is zero-filled and the name is cut to leave room for the terminator.
PF_ParamDef definition(PF_ParamType type, const char* name) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    def.param_type = type;
    std::strncpy(def.name, name, sizeof(def.name) - 1);
    return def;
}

// The host's index is the parameter array's index less one; each kind of value has its own member.
TEST_F(PremiereSuites, TheVideoSegmentSuiteAnswersANodesParametersAtATime) {
    host::ParamArray params;
    PF_ParamDef slider = definition(PF_Param_FLOAT_SLIDER, "Amount");
    slider.u.fs_d.valid_max = 100;
    char items[] = "One|Two";
    PF_ParamDef popup = definition(PF_Param_POPUP, "Choice");
    popup.u.pd.u.namesptr = items;
    popup.u.pd.num_choices = 2;
    for (const PF_ParamDef& def : {slider, definition(PF_Param_ANGLE, "Turn"), definition(PF_Param_CHECKBOX, "On"),
                                   popup, definition(PF_Param_GROUP_START, "Group")}) {
        // Passing -1 appends each definition in turn.
        ASSERT_EQ(params.add(-1, def), PF_Err_NONE);
    }
    // The slider goes from 10 at 0 s to 30 at 2 s, so at 1.5 s it reads 10 + 20 * 0.75 = 25.
    params.animate(1, {{0.0, 10.0}, {2.0, 30.0}});
    params.setValue(2, 90.5);
    // The checkbox is keyframed from 0 to 1 over one second. It reads 1 at 1.5 s and 0 at 0.5 s.
    params.animate(3, {{0.0, 0.0}, {1.0, 1.0}});
    params.setValue(4, 2);
    const int32_t node = app->premiere().nodes().add(params);
    const auto* segment =
        acquire<PrSDKVideoSegmentSuite>(*app, kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion);
    // Multiplying before dividing keeps the result exact: 254016000000 * 3 / 2 = 381024000000
    // ticks.
    const PrTime oneAndAHalf = host::kTicksPerSecond * 3 / 2;

    PrParam value{};
    ASSERT_EQ(segment->GetParam(node, 0, oneAndAHalf, &value), suiteError_NoError);
    EXPECT_EQ(value.mType, kPrParamType_Float64);
    EXPECT_EQ(value.mFloat64, 25.0);
    ASSERT_EQ(segment->GetParam(node, 1, oneAndAHalf, &value), suiteError_NoError);
    EXPECT_EQ(value.mType, kPrParamType_Float32);
    EXPECT_EQ(value.mFloat32, 90.5f);
    ASSERT_EQ(segment->GetParam(node, 2, oneAndAHalf, &value), suiteError_NoError);
    EXPECT_EQ(value.mType, kPrParamType_Bool);
    EXPECT_EQ(value.mBool, 1);
    ASSERT_EQ(segment->GetParam(node, 2, host::kTicksPerSecond / 2, &value), suiteError_NoError);
    EXPECT_EQ(value.mBool, 0);
    ASSERT_EQ(segment->GetParam(node, 3, 0, &value), suiteError_NoError);
    EXPECT_EQ(value.mType, kPrParamType_Int32);
    EXPECT_EQ(value.mInt32, 2);

    int32_t count = 0;
    EXPECT_EQ(segment->GetParamCount(node, &count), suiteError_NoError);
    EXPECT_EQ(count, 5);
    // The count of 5 includes the group start at index 4, yet reading that index is refused, as
    // are -1 and 5.
    for (int32_t index : {-1, 4, 5}) EXPECT_EQ(segment->GetParam(node, index, 0, &value), suiteError_InvalidParms);
    app->premiere().nodes().remove(node);
    // Once the node is removed, its parameters are refused.
    EXPECT_EQ(segment->GetParam(node, 0, 0, &value), suiteError_InvalidParms);
}

TEST_F(PremiereSuites, TicksMemoryAndDevicesAreTheHostsOwn) {
    const auto* time = acquire<PrSDKTimeSuite>(*app, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion);
    PrTime ticks = 0;
    EXPECT_EQ(time->GetTicksPerSecond(&ticks), suiteError_NoError);
    EXPECT_EQ(ticks, 254016000000);
    EXPECT_EQ(time->GetTicksPerVideoFrame(30000, 1001, &ticks), suiteError_NoError);
    // 254016000000 / 30000 * 1001 = 8467200 * 1001 = 8475667200 ticks per frame at 29.97.
    EXPECT_EQ(ticks, 8475667200);
    // A zero frame-rate numerator is refused.
    EXPECT_EQ(time->GetTicksPerVideoFrame(0, 1, &ticks), suiteError_InvalidParms);

    const auto* memory =
        acquire<PrSDKMemoryManagerSuite>(*app, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);
    // The block comes back zeroed, and the memory counter tracks blocks that are still alive.
    PrMemoryPtr block = memory->NewPtrClear(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memory->GetPtrSize(block), 64u);
    EXPECT_EQ(std::vector<char>(block, block + 64), std::vector<char>(64, 0));
    EXPECT_EQ(app->premiere().memory().alive(), 1u);
    memory->PrDisposePtr(block);
    EXPECT_EQ(app->premiere().memory().alive(), 0u);
    // A fault on NewPtr shows up as a null pointer rather than an error code.
    app->faults().fail("PrSDKMemoryManagerSuite::NewPtr", suiteError_OutOfMemory);
    EXPECT_EQ(memory->NewPtr(8), nullptr);

    uint32_t devices = 0;
    EXPECT_EQ(device->GetDeviceCount(&devices), suiteError_NoError);
    EXPECT_EQ(devices, 1u);
    PrGPUDeviceInfo info{};
    ASSERT_EQ(device->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 0, &info), suiteError_NoError);
    // The default framework is OpenCL. Device information follows the app's current framework, as
    // the Metal switch below shows.
    EXPECT_EQ(info.outDeviceFramework, PrGPUDeviceFramework_OpenCL);
    EXPECT_NE(info.outDeviceHandle, nullptr);
    EXPECT_NE(info.outContextHandle, nullptr);
    EXPECT_NE(info.outCommandQueueHandle, nullptr);
    EXPECT_EQ(device->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 1, &info), suiteError_InvalidParms);
    app->gpu().useFramework(PF_GPU_Framework_METAL);
    ASSERT_EQ(device->GetDeviceInfo(kPrSDKGPUDeviceSuiteVersion, 0, &info), suiteError_NoError);
    EXPECT_EQ(info.outDeviceFramework, PrGPUDeviceFramework_Metal);
}

TEST_F(PremiereSuites, EverySuiteFunctionPlaysItsFault) {
    PPixHand made = frame(PrPixelFormat_GPU_BGRA_4444_32f, 4, 4);
    prRect bounds{};
    prFieldType field{};
    void* data = nullptr;
    // The lambdas capture by reference, so the loop can call each one twice against the same
    // frame. Dispose comes last, so the earlier calls act on a live frame.
    const std::vector<std::pair<std::string, std::function<prSuiteError()>>> calls = {
        {"PrSDKPPixSuite::GetBounds", [&] { return ppix->GetBounds(made, &bounds); }},
        {"PrSDKPPix2Suite::GetFieldOrder", [&] { return ppix2->GetFieldOrder(made, &field); }},
        {"PrSDKGPUDeviceSuite::GetGPUPPixData", [&] { return device->GetGPUPPixData(made, &data); }},
        {"PrSDKPPixSuite::Dispose", [&] { return ppix->Dispose(made); }},
    };
    for (const auto& [name, call] : calls) {
        app->faults().fail(name, suiteError_InvalidCall, 1, 1);
        EXPECT_EQ(call(), suiteError_InvalidCall) << name;
        // The second Dispose actually releases the frame, which leaves the live-frame count at
        // zero below.
        EXPECT_EQ(call(), suiteError_NoError) << name;  // the fault was for one call
    }
    EXPECT_EQ(app->premiere().frames().alive(), 0u);
}

}  // namespace
