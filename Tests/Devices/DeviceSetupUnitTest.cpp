// The After Effects device commands of the Windows form called as the host calls them, on PoCL, with a kernel
// text of the test's choosing: the out-flags each writes, and what a set-up that fails part-way gives back.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "EffectLog.h"
#include "HostApplication.h"
#include "KernelTexts.h"
#include "MachineInfo.h"
#include "Quorvalline.h"
#include "OpenCLReferences.h"

namespace {

constexpr PF_OutFlags kEarlierFlags = 0x4;
constexpr PF_OutFlags2 kEarlierFlags2 = 0x8;

using qvtest::contextReferences;
using qvtest::settledContextReferences;

class AfterEffectsDeviceCommands : public ::testing::Test {
protected:
    void SetUp() override {
        in.pica_basicP = app.basicSuite();
        PF_GPUDeviceInfo info{};
        ASSERT_EQ(app.gpu().deviceInfo(0, &info), PF_Err_NONE);
        context = info.contextPV;
        contextAtStart = contextReferences(context);
        out.out_flags = kEarlierFlags;
        out.out_flags2 = kEarlierFlags2;
    }

    PF_Err setUp() {
        PF_GPUDeviceSetupInput input{PF_GPU_Framework_OPENCL, 0};
        PF_GPUDeviceSetupExtra extra{&input, &output};
        return GPUDeviceSetup(&in, &out, &extra);
    }
    PF_Err setDown() {
        PF_GPUDeviceSetdownInput input{output.gpu_data, PF_GPU_Framework_OPENCL, 0};
        PF_GPUDeviceSetdownExtra extra{&input};
        return GPUDeviceSetdown(&in, &out, &extra);
    }

    EffectLog log;
    host::HostApplication app;
    PF_InData in{};
    PF_OutData out{};
    PF_GPUDeviceSetupOutput output{nullptr};
    void* context = nullptr;
    cl_uint contextAtStart = 0;
};

TEST_F(AfterEffectsDeviceCommands, SetUpAddsItsFlagAndSetsTheSecondFlagsToGPURenderingAlone) {
    qvtest::openCLKernelText =
        "__kernel void MainKernel(__global float* out) { out[0] = 1.0f; }\n"
        "__kernel void ResizeKernel(__global float* out) { out[0] = 2.0f; }\n";
    ASSERT_EQ(setUp(), PF_Err_NONE);
    EXPECT_EQ(out.out_flags, kEarlierFlags | 0x20000);
    EXPECT_EQ(out.out_flags2, 0x2000000) << "assigned, not added";
    ASSERT_NE(output.gpu_data, nullptr);
    EXPECT_EQ(app.handles().live(), 1u);

    EXPECT_EQ(setDown(), PF_Err_NONE);
    EXPECT_EQ(app.handles().live(), 0u);
    EXPECT_EQ(settledContextReferences(context, contextAtStart), contextAtStart);
}

// The build stops at the second kernel: the first, already built, goes back with the handle. The device never
// became active, so the flags stay as they were.
TEST_F(AfterEffectsDeviceCommands, FailedSetUpGivesBackTheKernelAlreadyBuiltAndTheHandle) {
    qvtest::openCLKernelText = "__kernel void MainKernel(__global float* out) { out[0] = 1.0f; }\n";
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    skeleton.gpuInactive = true;
    skeleton.cpuNoticeArmed = true;
    EXPECT_EQ(setUp(), CL_INVALID_KERNEL_NAME);
    EXPECT_EQ(output.gpu_data, nullptr);
    EXPECT_EQ(out.out_flags, kEarlierFlags | 0x20000);
    EXPECT_EQ(out.out_flags2, kEarlierFlags2);
    EXPECT_EQ(app.handles().live(), 0u);
    EXPECT_EQ(app.handles().misuses(), 0);
    EXPECT_EQ(settledContextReferences(context, contextAtStart), contextAtStart) << "the MainKernel object is left";
    EXPECT_TRUE(skeleton.gpuInactive);
    EXPECT_TRUE(skeleton.cpuNoticeArmed);
}

TEST_F(AfterEffectsDeviceCommands, SetDownWithoutGPUDataTouchesNothing) {
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    skeleton.gpuInactive = false;
    EXPECT_EQ(setDown(), PF_Err_NONE);
    EXPECT_FALSE(skeleton.gpuInactive);
    EXPECT_EQ(out.out_flags, kEarlierFlags);
    EXPECT_EQ(out.out_flags2, kEarlierFlags2);
    EXPECT_TRUE(log.lines().empty()) << "nothing logged";
}

}  // namespace
