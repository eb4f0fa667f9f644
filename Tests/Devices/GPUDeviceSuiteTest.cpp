// The host's "PF GPU Device Suite": a real OpenCL device on PoCL, GPU worlds in OpenCL buffers, CUDA as the
// runtime answers it on this machine, injected faults, and no world or OpenCL object left behind.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <optional>
#include <thread>

#include "GPU/GPUWorlds.h"
#include "HostApplication.h"
#include "OpenCLReferences.h"

namespace {

using qvtest::contextReferences;
using qvtest::queueReferences;
using qvtest::settled;

constexpr PF_RationalScale kSquarePixels{1, 1};

// Each test gets a fresh host in app and the GPU device suite from its basic suite; effect is an
// arbitrary non-null reference passed to every suite call.
class GPUDeviceSuite : public ::testing::Test {
protected:
    void SetUp() override {
        const void* found = nullptr;
        ASSERT_EQ(app->basicSuite()->AcquireSuite(kPFGPUDeviceSuite, kPFGPUDeviceSuiteVersion1, &found), kSPNoError);
        suite = static_cast<const PF_GPUDeviceSuite1*>(found);
    }
    void TearDown() override {
        // Released only if acquired; a test that runs TearDown itself sets suite to null so the
        // release is not repeated.
        if (suite) app->basicSuite()->ReleaseSuite(kPFGPUDeviceSuite, kPFGPUDeviceSuiteVersion1);
    }

    PF_GPUDeviceInfo deviceInfo(A_u_long device = 0) {
        PF_GPUDeviceInfo info{};
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; a failed query returns the zeroed record.
        EXPECT_EQ(suite->GetDeviceInfo(effect, device, &info), PF_Err_NONE);
        return info;
    }
    PF_EffectWorld* createWorld(A_long width, A_long height, PF_Err expected = PF_Err_NONE) {
        // Starts non-null so a refused creation shows the suite wrote null back instead of leaving
        // the pointer untouched.
        PF_EffectWorld* world = reinterpret_cast<PF_EffectWorld*>(0x1);
        EXPECT_EQ(suite->CreateGPUWorld(effect, 0, width, height, kSquarePixels, PF_Field_FRAME,
                                        PF_PixelFormat_GPU_BGRA128, true, &world),
                  expected);
        return world;
    }
    // Copies a world's OpenCL buffer to memory with a blocking read on the device's queue: width ×
    // height × 4 floats, e.g. 140 for 7 × 5, pre-filled with -1 so any float not read back stands
    // out.
    std::vector<float> readBuffer(PF_EffectWorld* world) {
        void* buffer = nullptr;
        EXPECT_EQ(suite->GetGPUWorldData(effect, world, &buffer), PF_Err_NONE);
        std::vector<float> pixels(size_t(world->width) * size_t(world->height) * 4, -1.0f);
        const PF_GPUDeviceInfo info = deviceInfo();
        EXPECT_EQ(clEnqueueReadBuffer(static_cast<cl_command_queue>(info.command_queuePV), static_cast<cl_mem>(buffer),
                                      CL_TRUE, 0, pixels.size() * sizeof(float), pixels.data(), 0, nullptr, nullptr),
                  CL_SUCCESS);
        return pixels;
    }

    // Held in an optional so a test can destroy the host part-way with reset and check what it
    // released.
    std::optional<host::HostApplication> app{std::in_place};
    const PF_GPUDeviceSuite1* suite = nullptr;
    PF_ProgPtr effect = reinterpret_cast<PF_ProgPtr>(0x5eed);
};

TEST_F(GPUDeviceSuite, OpenCLOffersThePoCLDeviceWithContextAndInOrderQueue) {
    A_u_long count = 0;
    ASSERT_EQ(suite->GetDeviceCount(effect, &count), PF_Err_NONE);
    ASSERT_EQ(count, 1u);
    const PF_GPUDeviceInfo info = deviceInfo();
    EXPECT_EQ(info.device_framework, PF_GPU_Framework_OPENCL);
    EXPECT_TRUE(info.compatibleB);

    char platformName[256] = {};
    clGetPlatformInfo(static_cast<cl_platform_id>(info.platformPV), CL_PLATFORM_NAME, sizeof(platformName) - 1,
                      platformName, nullptr);
    EXPECT_STREQ(platformName, "Portable Computing Language");
    cl_device_id device = static_cast<cl_device_id>(info.devicePV);
    cl_context context = static_cast<cl_context>(info.contextPV);
    cl_command_queue queue = static_cast<cl_command_queue>(info.command_queuePV);
    // Device, context and queue must belong together: the device's platform, the context's device
    // and the queue's context are each checked against the record.
    cl_platform_id devicePlatform = nullptr;
    clGetDeviceInfo(device, CL_DEVICE_PLATFORM, sizeof(devicePlatform), &devicePlatform, nullptr);
    EXPECT_EQ(devicePlatform, info.platformPV);
    cl_device_id contextDevice = nullptr;
    clGetContextInfo(context, CL_CONTEXT_DEVICES, sizeof(contextDevice), &contextDevice, nullptr);
    EXPECT_EQ(contextDevice, device);
    cl_context queueContext = nullptr;
    // Starts with every bit set so a failed properties query cannot pass the in-order check by
    // leaving zero.
    cl_command_queue_properties properties = ~cl_command_queue_properties(0);
    clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(queueContext), &queueContext, nullptr);
    clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, sizeof(properties), &properties, nullptr);
    EXPECT_EQ(queueContext, context);
    EXPECT_EQ(properties & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0u);

    // The same objects for every query: created once.
    EXPECT_EQ(deviceInfo().contextPV, info.contextPV);
    // Index 1 is one past the only device, so it is refused.
    PF_GPUDeviceInfo beyond{};
    EXPECT_EQ(suite->GetDeviceInfo(effect, 1, &beyond), PF_Err_INVALID_INDEX);
}

TEST_F(GPUDeviceSuite, WorldsAreClearedUploadedReadBackAndDisposed) {
    const PF_GPUDeviceInfo info = deviceInfo();
    // The count before the world, used to show that the world's buffer adds one reference and that
    // disposal takes it away.
    const cl_uint referencesBefore = contextReferences(info.contextPV);

    PF_EffectWorld* world = createWorld(7, 5);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->width, 7);
    EXPECT_EQ(world->height, 5);
    // A GPU_BGRA128 pixel is four 32-bit floats, 16 bytes, so a row of 7 is 112 bytes and the
    // whole world 7 × 5 × 16 = 560.
    EXPECT_EQ(world->rowbytes, 7 * 16);
    size_t bytes = 0;
    // Preset to 99 so the query is seen to write 0.
    A_u_long device = 99;
    EXPECT_EQ(suite->GetGPUWorldSize(effect, world, &bytes), PF_Err_NONE);
    EXPECT_EQ(suite->GetGPUWorldDeviceIndex(effect, world, &device), PF_Err_NONE);
    EXPECT_EQ(bytes, 7u * 5u * 16u);
    EXPECT_EQ(device, 0u);
    void* buffer = nullptr;
    ASSERT_EQ(suite->GetGPUWorldData(effect, world, &buffer), PF_Err_NONE);
    size_t bufferSize = 0;
    clGetMemObjectInfo(static_cast<cl_mem>(buffer), CL_MEM_SIZE, sizeof(bufferSize), &bufferSize, nullptr);
    EXPECT_EQ(bufferSize, bytes);
    EXPECT_EQ(contextReferences(info.contextPV), referencesBefore + 1);
    EXPECT_EQ(readBuffer(world), std::vector<float>(7 * 5 * 4, 0.0f));

    std::vector<float> pattern(7 * 5 * 4);
    // Values 0.5, 1.5, … 139.5, each float distinct, so an offset or misordered copy would show.
    std::iota(pattern.begin(), pattern.end(), 0.5f);
    ASSERT_EQ(app->gpu().worlds().upload(world, pattern), PF_Err_NONE);
    EXPECT_EQ(readBuffer(world), pattern);
    std::vector<float> back(pattern.size());
    ASSERT_EQ(app->gpu().worlds().download(world, back), PF_Err_NONE);
    EXPECT_EQ(back, pattern);
    // A 3-float upload into a 140-float world is refused.
    EXPECT_EQ(app->gpu().worlds().upload(world, std::vector<float>(3)), PF_Err_BAD_CALLBACK_PARAM);

    EXPECT_EQ(suite->DisposeGPUWorld(effect, world), PF_Err_NONE);
    EXPECT_EQ(app->gpu().worlds().alive(), 0u);
    EXPECT_EQ(settled([&] { return contextReferences(info.contextPV); }, referencesBefore), referencesBefore);
    // A second dispose of the same world is refused, as the world table no longer holds it.
    EXPECT_EQ(suite->DisposeGPUWorld(effect, world), PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(GPUDeviceSuite, RefusesWorldsItCannotMake) {
    PF_EffectWorld* world = nullptr;
    EXPECT_EQ(suite->CreateGPUWorld(effect, 0, 8, 8, kSquarePixels, PF_Field_FRAME, PF_PixelFormat_ARGB128, true, &world),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(world, nullptr);
    constexpr A_long kTooLarge = host::kLargestFrameSide + 1;
    // Zero width, negative height, and one past kLargestFrameSide on each side; createWorld's
    // non-null preset must come back null for each.
    const std::pair<A_long, A_long> refused[] = {{0, 8}, {8, -1}, {kTooLarge, 2}, {2, kTooLarge}};
    for (const auto& [width, height] : refused) {
        EXPECT_EQ(createWorld(width, height, PF_Err_BAD_CALLBACK_PARAM), nullptr) << width << "x" << height;
    }
    EXPECT_EQ(suite->CreateGPUWorld(effect, 1, 8, 8, kSquarePixels, PF_Field_FRAME, PF_PixelFormat_GPU_BGRA128, true,
                                    &world),
              PF_Err_INVALID_INDEX);
    // A null out-pointer is refused.
    EXPECT_EQ(suite->CreateGPUWorld(effect, 0, 8, 8, kSquarePixels, PF_Field_FRAME, PF_PixelFormat_GPU_BGRA128, true,
                                    nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(app->gpu().worlds().alive(), 0u);
}

TEST_F(GPUDeviceSuite, TheHostReleasesItsOpenCLObjectsAndLeftoverWorldsWhenItEnds) {
    const PF_GPUDeviceInfo info = deviceInfo();
    ASSERT_NE(createWorld(16, 16), nullptr);  // left behind, as a failing effect might
    // The test takes its own reference on the context and the queue, so both outlive the host and
    // their counts can still be read.
    clRetainContext(static_cast<cl_context>(info.contextPV));
    clRetainCommandQueue(static_cast<cl_command_queue>(info.command_queuePV));
    // TearDown runs here and suite is cleared, so the fixture's own TearDown releases nothing
    // more.
    TearDown();
    suite = nullptr;
    app.reset();
    // Once the host is gone only the test's reference should remain; a count above 1 means the
    // host kept the queue, or kept the context through the leftover world.
    EXPECT_EQ(settled([&] { return queueReferences(info.command_queuePV); }, 1), 1u);
    clReleaseCommandQueue(static_cast<cl_command_queue>(info.command_queuePV));
    EXPECT_EQ(settled([&] { return contextReferences(info.contextPV); }, 1), 1u);
    clReleaseContext(static_cast<cl_context>(info.contextPV));
}

// This machine has the CUDA toolkit but no GPU and no driver: the host offers device 0 with its frames in system
// memory, so that an effect set up for CUDA meets the missing driver in its own CUDA calls.
TEST_F(GPUDeviceSuite, CUDAWithoutADeviceOffersFramesInSystemMemory) {
    // An empty unavailableReason means the host treats CUDA as usable here even with no driver.
    app->gpu().useFramework(PF_GPU_Framework_CUDA);
    EXPECT_EQ(app->gpu().unavailableReason(), "");
    // Preset to 7 so the count of 1 is seen to be written.
    A_u_long count = 7;
    EXPECT_EQ(suite->GetDeviceCount(effect, &count), PF_Err_NONE);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(app->gpu().provider(PF_GPU_Framework_CUDA)->deviceName(0),
              "no CUDA device (CUDA driver version is insufficient for CUDA runtime version): frames in system memory");
    PF_GPUDeviceInfo info{};
    EXPECT_EQ(suite->GetDeviceInfo(effect, 0, &info), PF_Err_NONE);
    EXPECT_EQ(info.device_framework, PF_GPU_Framework_CUDA);
    EXPECT_EQ(info.command_queuePV, nullptr);

    // A 3 × 2 world holds 24 floats, which must survive the upload and download unchanged.
    PF_EffectWorld* world = createWorld(3, 2, PF_Err_NONE);
    ASSERT_NE(world, nullptr);
    const std::vector<float> pixels(3 * 2 * 4, 0.25f);
    EXPECT_EQ(app->gpu().worlds().upload(world, pixels), PF_Err_NONE);
    std::vector<float> back(pixels.size());
    EXPECT_EQ(app->gpu().worlds().download(world, back), PF_Err_NONE);
    EXPECT_EQ(back, pixels);
    EXPECT_EQ(suite->DisposeGPUWorld(effect, world), PF_Err_NONE);
}

TEST_F(GPUDeviceSuite, AFrameworkWithoutProviderHasNoDevices) {
    app->gpu().useFramework(PF_GPU_Framework_NONE);
    // Preset to 7: the failed query must still write 0.
    A_u_long count = 7;
    EXPECT_EQ(suite->GetDeviceCount(effect, &count), A_Err_GENERIC);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(app->gpu().unavailableReason(), "this host has no provider for GPU framework 0");
}

TEST_F(GPUDeviceSuite, EveryFunctionAnswersAnInjectedFaultAndDoesNothing) {
    PF_EffectWorld* world = nullptr;
    PF_EffectWorld* created = nullptr;
    A_u_long number = 0;
    size_t size = 0;
    void* data = nullptr;
    PF_GPUDeviceInfo info{};
    const std::vector<std::pair<std::string, std::function<PF_Err()>>> calls = {
        {"GetDeviceCount", [&] { return suite->GetDeviceCount(effect, &number); }},
        {"GetDeviceInfo", [&] { return suite->GetDeviceInfo(effect, 0, &info); }},
        {"CreateGPUWorld",
         [&] {
             return suite->CreateGPUWorld(effect, 0, 4, 4, kSquarePixels, PF_Field_FRAME, PF_PixelFormat_GPU_BGRA128,
                                          true, &created);
         }},
        {"DisposeGPUWorld", [&] { return suite->DisposeGPUWorld(effect, world); }},
        {"GetGPUWorldData", [&] { return suite->GetGPUWorldData(effect, world, &data); }},
        {"GetGPUWorldSize", [&] { return suite->GetGPUWorldSize(effect, world, &size); }},
        {"GetGPUWorldDeviceIndex", [&] { return suite->GetGPUWorldDeviceIndex(effect, world, &number); }},
    };
    for (const auto& [function, call] : calls) {
        // A fresh world for each function, made before the fault is armed, so createWorld itself
        // is not hit.
        world = createWorld(4, 4);
        // The second call succeeding shows the fault is spent after one call.
        app->faults().fail("PF_GPUDeviceSuite1::" + function, PF_Err_OUT_OF_MEMORY, 1, 1);
        EXPECT_EQ(call(), PF_Err_OUT_OF_MEMORY) << function;
        EXPECT_EQ(created, nullptr) << function;
        // One world alive: the faulted call neither made a world nor disposed the fresh one.
        EXPECT_EQ(app->gpu().worlds().alive(), 1u) << function;
        EXPECT_EQ(call(), PF_Err_NONE) << function << ", once the fault has passed";
        // Only CreateGPUWorld sets created, and after a successful DisposeGPUWorld the fresh world
        // is already gone, so it is skipped.
        for (PF_EffectWorld* left : {created, function == "DisposeGPUWorld" ? nullptr : world}) {
            if (left) {
                EXPECT_EQ(suite->DisposeGPUWorld(effect, left), PF_Err_NONE);
            }
        }
        // Cleared so the next function's check that created is null is not fooled by this one.
        created = nullptr;
    }
    EXPECT_EQ(app->gpu().worlds().alive(), 0u);
}

// Render threads of a host create, fill, read and dispose worlds at once (run also under ThreadSanitizer).
TEST_F(GPUDeviceSuite, ThreadsShareTheDeviceAndTheWorldTable) {
    const PF_GPUDeviceInfo info = deviceInfo();
    const cl_uint referencesBefore = contextReferences(info.contextPV);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Eight threads run 20 rounds each, 160 worlds in all, and thread t uses width 8 + t, so
        // worlds differ in size across threads.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                PF_EffectWorld* world = nullptr;
                if (suite->CreateGPUWorld(effect, 0, 8 + t, 4, kSquarePixels, PF_Field_FRAME,
                                          PF_PixelFormat_GPU_BGRA128, round % 2, &world) != PF_Err_NONE) {
                    ++mismatches;
                    continue;
                }
                // Each round fills with t * 100 + round, e.g. 712 for thread 7 in round 12, so
                // reading back another thread's pixels counts as a mismatch.
                std::vector<float> pixels(size_t(8 + t) * 4 * 4, float(t * 100 + round));
                std::vector<float> back(pixels.size());
                if (app->gpu().worlds().upload(world, pixels) != PF_Err_NONE ||
                    app->gpu().worlds().download(world, back) != PF_Err_NONE || back != pixels) {
                    ++mismatches;
                }
                if (suite->DisposeGPUWorld(effect, world) != PF_Err_NONE) ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(app->gpu().worlds().alive(), 0u);
    // Every buffer's reference to the context must be given back once all 160 worlds are disposed.
    EXPECT_EQ(settled([&] { return contextReferences(info.contextPV); }, referencesBefore), referencesBefore);
}

}  // namespace
