// GPU device set-up and set-down through the built modules in the stand-in host: the kernels each form builds
// for the host's device, the frameworks each form refuses, set-ups that fail part-way, and that set-down (or a
// failed set-up) gives back every kernel and the handle.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <Metal/Metal.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "DeviceLog.h"
#include "HostedEffect.h"
#include "OpenCLReferences.h"

namespace {
using qvtest::Form;
using qvtest::HostedEffect;
using qvtest::logged;
using qvtest::loggedError;
using Lines = std::vector<std::string>;

// The set-up out-flag is tested as one bit of out_flags, while kRendersOnGPUFlag2 is compared with
// out_flags2 as a whole value, so any other bit in the second flags fails expectSetUpFlags.
constexpr PF_OutFlags kDeviceSetupOutFlag = 0x20000;
constexpr PF_OutFlags2 kRendersOnGPUFlag2 = 0x2000000;
const std::string kGPUFunctions = "Quorvalline_AePrGPU_Functions.h";
// The last line of every failed set-up; Gives512AndLeavesNothingBehind appends it after each row's
// own lines.
const std::string kSetUpFailed = loggedError("Quorvalline.cpp", "EffectMain",
                                             "PF_Cmd_GPU_DEVICE_SETUP. Code: PF_Err_INTERNAL_STRUCT_DAMAGED (512)");

using qvtest::contextReferences;
using qvtest::settledContextReferences;

// Reads a string property of an OpenCL kernel into a zeroed 128-byte buffer, offering at most 127
// bytes so a terminator always remains; if the answer does not fit, the query fails, the buffer
// stays zeroed and an empty string comes back, which fails the name comparison.
std::string kernelInfoText(void* kernel, cl_kernel_info what) {
    char text[128] = {};
    clGetKernelInfo(static_cast<cl_kernel>(kernel), what, sizeof(text) - 1, text, nullptr);
    return text;
}

// Reads a fixed-size kernel property such as a count or a context; the value starts zeroed, so a
// failed query yields 0 or null and the caller's expectation fails.
template <typename T>
T kernelInfo(void* kernel, cl_kernel_info what) {
    T value{};
    clGetKernelInfo(static_cast<cl_kernel>(kernel), what, sizeof(value), &value, nullptr);
    return value;
}

// Set-up raises kDeviceSetupOutFlag whether it succeeds or fails; out_flags2 is compared whole, so
// a failing row passing 0 checks that no GPU bit was added.
void expectSetUpFlags(const HostedEffect& hosted, PF_OutFlags2 expectedFlags2) {
    const PF_OutData& out = hosted.effect.outData();
    EXPECT_EQ(out.out_flags & kDeviceSetupOutFlag, kDeviceSetupOutFlag);
    EXPECT_EQ(out.out_flags2, expectedFlags2);
}

TEST(DeviceSetUp, MacOSFormBuildsBothMetalPipelinesAndSetDownReleasesThem) {
    HostedEffect hosted(Form::MacOS, PF_GPU_Framework_METAL);
    auto* device = static_cast<MTL::Device*>(hosted.deviceInfo().devicePV);
    ASSERT_NE(device, nullptr);
    // Read before set-up so the pipelines' extra references can be counted against it, and
    // set-down shown to return to it.
    const NS::UInteger deviceReferences = device->retainCount();

    ASSERT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_NONE);
    expectSetUpFlags(hosted, kRendersOnGPUFlag2);
    EXPECT_EQ(hosted.newLog(), (Lines{logged("Initialized new device: Metal"), logged("Metal Compiled Successfully")}));
    const KernelList* list = hosted.kernelList();
    ASSERT_NE(list, nullptr);
    // The GPU data is a host handle exactly one KernelList in size, and a lock count of 0 shows
    // set-up left it unlocked after filling it in.
    EXPECT_EQ(hosted.app.handles().size(hosted.gpuHandle()), sizeof(KernelList));
    EXPECT_EQ(hosted.app.handles().lockCount(hosted.gpuHandle()), 0);
    // Entries follow kernelNames order, and each pipeline must be built on the host's own device.
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(list->entries[i].name, kernelNames[i]);
        auto* pipeline = static_cast<MTL::ComputePipelineState*>(list->entries[i].kernel);
        ASSERT_NE(pipeline, nullptr) << i;
        EXPECT_EQ(pipeline->device(), device);
        EXPECT_EQ(pipeline->retainCount(), 1u) << "the list holds the one reference";
    }
    // Distinct objects, so the two names did not resolve to one shared pipeline.
    EXPECT_NE(list->entries[0].kernel, list->entries[1].kernel);
    // Each pipeline holds its device; the library and functions went with the build's pool.
    EXPECT_EQ(device->retainCount(), deviceReferences + 2);

    EXPECT_EQ(hosted.effect.gpuDeviceSetdown(), PF_Err_NONE);
    // With both pipelines released the device count is back at its start; a leftover pipeline
    // would leave it one or two higher.
    EXPECT_EQ(device->retainCount(), deviceReferences);
    EXPECT_EQ(hosted.app.handles().live(), hosted.handlesAtStart);
    EXPECT_EQ(hosted.app.handles().misuses(), 0);
    EXPECT_EQ(hosted.newLog().size(), 2u) << "set-down writes nothing";
}

TEST(DeviceSetUp, WindowsFormBuildsBothOpenCLKernelsAndSetDownReleasesThem) {
    HostedEffect hosted(Form::Windows, PF_GPU_Framework_OPENCL);
    const PF_GPUDeviceInfo device = hosted.deviceInfo();
    ASSERT_NE(device.contextPV, nullptr);
    // The context's reference count before set-up, the level set-down must bring it back to.
    const cl_uint contextAtStart = contextReferences(device.contextPV);

    ASSERT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_NONE);
    expectSetUpFlags(hosted, kRendersOnGPUFlag2);
    EXPECT_EQ(hosted.newLog(), Lines{logged("Initialized new device: OpenCL")}) << "a clean build logs nothing more";
    const KernelList* list = hosted.kernelList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(hosted.app.handles().size(hosted.gpuHandle()), sizeof(KernelList));
    for (int i = 0; i < 2; ++i) {
        void* kernel = list->entries[i].kernel;
        ASSERT_NE(kernel, nullptr) << i;
        EXPECT_STREQ(list->entries[i].name, kernelNames[i]);
        // Checks the name the OpenCL runtime records for the kernel, not only the list's copy of
        // it.
        EXPECT_EQ(kernelInfoText(kernel, CL_KERNEL_FUNCTION_NAME), kernelNames[i]);
        EXPECT_EQ(kernelInfo<cl_context>(kernel, CL_KERNEL_CONTEXT), device.contextPV);
        EXPECT_EQ(kernelInfo<cl_uint>(kernel, CL_KERNEL_REFERENCE_COUNT), 1u) << "the list holds the one reference";
    }
    // The two kernels differ in argument count, 8 against 11, which ties each entry to its own
    // kernel as well as to its name.
    EXPECT_EQ(kernelInfo<cl_uint>(list->entries[0].kernel, CL_KERNEL_NUM_ARGS), 8u);
    EXPECT_EQ(kernelInfo<cl_uint>(list->entries[1].kernel, CL_KERNEL_NUM_ARGS), 11u);

    EXPECT_EQ(hosted.effect.gpuDeviceSetdown(), PF_Err_NONE);
    EXPECT_EQ(settledContextReferences(device.contextPV, contextAtStart), contextAtStart) << "kernels and program gone";
    EXPECT_EQ(hosted.app.handles().live(), hosted.handlesAtStart);
    EXPECT_EQ(hosted.newLog().size(), 1u) << "set-down writes nothing";
}

// The effect builds nothing for CUDA (its kernels come with the module), so the set-up succeeds without a CUDA
// device on this machine; the host describes its device 0 all the same.
TEST(DeviceSetUp, WindowsFormSetsUpCudaWithoutBuildingAnything) {
    // The Windows form is the one that accepts CUDA; the MacOS form fails with "CUDA is not
    // available" (see kFailedSetUps).
    HostedEffect hosted(Form::Windows, PF_GPU_Framework_CUDA);

    ASSERT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_NONE);
    // Exactly one device query, even though nothing is built from it.
    EXPECT_EQ(hosted.app.faults().calls("PF_GPUDeviceSuite1::GetDeviceInfo"), 1);
    expectSetUpFlags(hosted, kRendersOnGPUFlag2);
    EXPECT_EQ(hosted.newLog(), Lines{logged("Initialized new device: CUDA")});
    const KernelList* list = hosted.kernelList();
    ASSERT_NE(list, nullptr) << "the GPU data is kept";
    // Every entry, not just the first two, must hold a null kernel and an empty name.
    for (const KernelEntry& entry : list->entries) {
        EXPECT_EQ(entry.kernel, nullptr);
        EXPECT_STREQ(entry.name, "") << "the list is left as set-up made it";
    }

    // Set-down of a list with no kernels still succeeds and frees the handle.
    EXPECT_EQ(hosted.effect.gpuDeviceSetdown(), PF_Err_NONE);
    EXPECT_EQ(hosted.app.handles().live(), hosted.handlesAtStart);
}

// A set-up that fails: the lines it writes, 512, no GPU data for the host, the set-up out-flag set and the second
// out-flags left alone, and nothing of the attempt left in host memory or on the device.
struct FailedSetUp {
    // The row's name is both the test name suffix given by INSTANTIATE_TEST_SUITE_P and the text
    // PrintTo shows.
    const char* name;
    Form form;
    PF_GPU_Framework framework;
    // Runs after the test has read the device info and before set-up, to make a host call or the
    // device fail.
    std::function<void(HostedEffect&)> arrange;
    Lines lines;  // before EffectMain's line for the command
};

// Lets GoogleTest print a failing row by its name instead of the struct's raw bytes.
void PrintTo(const FailedSetUp& row, std::ostream* out) { *out << row.name; }

const auto noArrangement = [](HostedEffect&) {};
// failing(call) gives an arrangement that makes the named host function answer A_Err_GENERIC;
// set-up must still report 512 for it.
const auto failing = [](const char* call) {
    return [call](HostedEffect& hosted) { hosted.app.faults().fail(call, A_Err_GENERIC); };
};

// Each row sets one cause of failure and lists only the lines InitializeGPU and its helpers log;
// the test adds kSetUpFailed itself.
const FailedSetUp kFailedSetUps[] = {
    {"MacOSRefusesCuda", Form::MacOS, PF_GPU_Framework_CUDA, noArrangement,
     {logged("Initialized new device: CUDA"), loggedError(kGPUFunctions, "InitializeGPU", "CUDA is not available")}},
    {"MacOSRefusesOpenCL", Form::MacOS, PF_GPU_Framework_OPENCL, noArrangement,
     {logged("Initialized new device: OpenCL"), loggedError(kGPUFunctions, "InitializeGPU", "Unsupported GPU type")}},
    {"WindowsRefusesMetal", Form::Windows, PF_GPU_Framework_METAL, noArrangement,
     {logged("Initialized new device: Metal"), loggedError(kGPUFunctions, "InitializeGPU", "Metal is not available")}},
    // A framework number outside the table names no framework: no "Initialized" line.
    {"MacOSRefusesUnknownFramework", Form::MacOS, 4, noArrangement,
     {loggedError(kGPUFunctions, "InitializeGPU", "Unsupported GPU type")}},
    {"WindowsRefusesUnknownFramework", Form::Windows, PF_GPU_Framework_NONE, noArrangement,
     {loggedError(kGPUFunctions, "InitializeGPU", "Unsupported GPU type")}},
    {"MacOSWithoutHandle", Form::MacOS, PF_GPU_Framework_METAL, failing("host_new_handle"),
     {logged("Initialized new device: Metal"), loggedError(kGPUFunctions, "InitializeGPU", "KernelList pointer is null")}},
    {"WindowsWithoutHandle", Form::Windows, PF_GPU_Framework_OPENCL, failing("host_new_handle"),
     {logged("Initialized new device: OpenCL"),
      loggedError(kGPUFunctions, "InitializeGPU", "KernelList pointer is null")}},
    // A failed device query leaves the record zeroed: no Metal device, so no library and no error either.
    {"MacOSWithoutDevice", Form::MacOS, PF_GPU_Framework_METAL, failing("PF_GPUDeviceSuite1::GetDeviceInfo"),
     {logged("Initialized new device: Metal"),
      loggedError(kGPUFunctions, "InitializeMetal", "Can't initialize kernel function \"MainKernel\"")}},
    {"WindowsWithoutContext", Form::Windows, PF_GPU_Framework_OPENCL, failing("PF_GPUDeviceSuite1::GetDeviceInfo"),
     {logged("Initialized new device: OpenCL"),
      loggedError(kGPUFunctions, "InitializeOpenCL", "OpenCL Assert: Code: 0xFFFFFFDE (Invalid context)")}},
    {"MacOSPipelineCreationFails", Form::MacOS, PF_GPU_Framework_METAL,
     [](HostedEffect& hosted) {
         // The fault is set on the device object, so the device query succeeds and the failure
         // comes when the pipeline is made, logged first by MTLErr and then by InitializeMetal.
         static_cast<MTL::Device*>(hosted.deviceInfo().devicePV)
             ->setStandInFault(MTL::StandInFault::PipelineCreation, true);
     },
     {logged("Initialized new device: Metal"),
      loggedError("AePrGPU_Errors.h", "MTLErr", "Metal error: Compiler encountered an internal error (fault injected)"),
      loggedError(kGPUFunctions, "InitializeMetal", "\"MainKernel\" function errr")}},
};

class DeviceSetUpFailure : public ::testing::TestWithParam<FailedSetUp> {};
// The generator names each instance after its row, e.g.
// Rows/DeviceSetUpFailure.Gives512AndLeavesNothingBehind/MacOSRefusesCuda.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceSetUpFailure, ::testing::ValuesIn(kFailedSetUps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DeviceSetUpFailure, Gives512AndLeavesNothingBehind) {
    const FailedSetUp& row = GetParam();
    HostedEffect hosted(row.form, row.framework);
    // The device info is taken before the row's arrangement, so a row that fails GetDeviceInfo
    // still lets the test find the host's Metal device and its count.
    const PF_GPUDeviceInfo device = hosted.deviceInfo();
    // devicePV is read as a Metal device only for Metal rows; other rows skip the count check at
    // the end.
    auto* metalDevice = row.framework == PF_GPU_Framework_METAL ? static_cast<MTL::Device*>(device.devicePV) : nullptr;
    const NS::UInteger deviceReferences = metalDevice ? metalDevice->retainCount() : 0;
    row.arrange(hosted);

    // Every row must end in 512 whatever code the failing step gave, e.g. A_Err_GENERIC from a
    // failed host_new_handle.
    EXPECT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    Lines expected = row.lines;
    expected.push_back(kSetUpFailed);
    EXPECT_EQ(hosted.newLog(), expected);
    EXPECT_EQ(hosted.effect.gpuData(), nullptr);
    expectSetUpFlags(hosted, 0);
    // Back at its start even for rows that failed after the handle was made, such as the pipeline
    // fault.
    EXPECT_EQ(hosted.app.handles().live(), hosted.handlesAtStart);
    EXPECT_EQ(hosted.app.handles().misuses(), 0);
    if (metalDevice) {
        EXPECT_EQ(metalDevice->retainCount(), deviceReferences);
    }
}

// Every set-up builds anew and every set-down releases: after a hundred of each, the host's context holds no more
// references than before and no handle is left.
TEST(DeviceCycles, HundredOpenCLSetUpsAndSetDownsLeaveNoObjectOrHandle) {
    HostedEffect hosted(Form::Windows, PF_GPU_Framework_OPENCL);
    void* context = hosted.deviceInfo().contextPV;
    const cl_uint contextAtStart = contextReferences(context);
    for (int cycle = 0; cycle < 100; ++cycle) {
        // ASSERT stops at the first failing cycle, whose number the message gives.
        ASSERT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_NONE) << cycle;
        ASSERT_EQ(hosted.effect.gpuDeviceSetdown(), PF_Err_NONE) << cycle;
    }
    // One host and one effect serve all cycles, so any object left per cycle that holds the
    // context would raise this count by at least 100.
    EXPECT_EQ(settledContextReferences(context, contextAtStart), contextAtStart);
    EXPECT_EQ(hosted.app.handles().live(), hosted.handlesAtStart);
    EXPECT_EQ(hosted.app.handles().misuses(), 0);
}

TEST(DeviceCycles, HundredMetalSetUpsAndSetDownsLeaveNoObjectOrHandle) {
    HostedEffect hosted(Form::MacOS, PF_GPU_Framework_METAL);
    auto* device = static_cast<MTL::Device*>(hosted.deviceInfo().devicePV);
    const NS::UInteger deviceReferences = device->retainCount();
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_NONE) << cycle;
        ASSERT_EQ(hosted.effect.gpuDeviceSetdown(), PF_Err_NONE) << cycle;
    }
    // Each pipeline holds its device, so two pipelines leaked per cycle would leave this count 200
    // above deviceReferences.
    EXPECT_EQ(device->retainCount(), deviceReferences);
    EXPECT_EQ(hosted.app.handles().live(), hosted.handlesAtStart);
    EXPECT_EQ(hosted.app.handles().misuses(), 0);
}

}  // namespace
