// Kernel building and disposal of the Windows form, on PoCL, with kernel texts and kernel-release faults of the
// test's choosing: what the list holds, what is logged, what comes back, and how the GPU flags move.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

// The GPU header releases kernels through the test, which counts the calls and can make them fail or throw.
cl_int releaseKernelForTest(cl_kernel kernel);
#define clReleaseKernel releaseKernelForTest
#define QV_GPU_FAIL 512
#include "Quorvalline_AePrGPU_Functions.h"
#undef clReleaseKernel

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DeviceLog.h"
#include "EffectLog.h"
#include "HostApplication.h"
#include "KernelTexts.h"

namespace {
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;

enum class ReleaseFault { None, Status, StandardException, OtherException };

struct KernelReleases {
    ReleaseFault fault = ReleaseFault::None;  // for the next release only
    std::vector<cl_kernel> attempted;
} releases;

constexpr const char* kBothKernels =
    "__kernel void MainKernel(__global float* out) { out[0] = 1.0f; }\n"
    "__kernel void ResizeKernel(__global float* out) { out[0] = 2.0f; }\n";
// Its code differs from kBothKernels: PoCL caches builds, build log included, by the preprocessed text.
constexpr const char* kWarningOnly =
    "#warning kernels built with care\n"
    "__kernel void MainKernel(__global float* out) { out[0] = 3.0f; }\n"
    "__kernel void ResizeKernel(__global float* out) { out[0] = 4.0f; }\n";
constexpr const char* kDoesNotCompile = "__kernel void MainKernel(__global float* out) { out[0] = notDeclared; }\n";
constexpr const char* kWithoutResizeKernel = "__kernel void MainKernel(__global float* out) { out[0] = 1.0f; }\n";

std::string errorLine(const std::string& function, const std::string& text) {
    return qvtest::loggedError("Quorvalline_AePrGPU_Functions.h", function, text);
}

void* const kOldKernel = reinterpret_cast<void*>(0x0dd);  // what an entry held before a build

std::string kernelName(void* kernel) {
    char name[64] = {};
    clGetKernelInfo(static_cast<cl_kernel>(kernel), CL_KERNEL_FUNCTION_NAME, sizeof(name) - 1, name, nullptr);
    return name;
}

class OpenCLKernelBuild : public ::testing::Test {
protected:
    void SetUp() override {
        PF_GPUDeviceInfo info{};
        ASSERT_EQ(app.gpu().deviceInfo(0, &info), PF_Err_NONE);
        device = info.devicePV;
        context = info.contextPV;
        releases = KernelReleases{};
        qvtest::openCLKernelText = kBothKernels;
    }
    void TearDown() override {
        for (void* kernel : leftOver) clReleaseKernel(static_cast<cl_kernel>(kernel));
    }

    PF_Err build(KernelList* target, GPUType type = GPUType::OpenCL) {
        return InitializeGPU(type, target, device, context);
    }
    // A list with both kernels of kBothKernels.
    void buildBoth() {
        ASSERT_EQ(build(&list), PF_Err_NONE);
        ASSERT_NE(list.entries[0].kernel, nullptr);
        ASSERT_NE(list.entries[1].kernel, nullptr);
    }
    // The GPU flags and framework name the other way round from what a build past the list check leaves.
    static void markGPUInactive() {
        Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
        skeleton.gpuInactive = true;
        skeleton.cpuNoticeArmed = true;
        skeleton.info->gpuApi.set("before");
    }

    EffectLog log;
    host::HostApplication app;
    void* device = nullptr;
    void* context = nullptr;
    KernelList list{};
    std::vector<void*> leftOver;  // kernels the effect no longer holds but did not release
};

}  // namespace

cl_int releaseKernelForTest(cl_kernel kernel) {
    releases.attempted.push_back(kernel);
    const ReleaseFault fault = std::exchange(releases.fault, ReleaseFault::None);
    switch (fault) {
        case ReleaseFault::Status:
            return CL_INVALID_KERNEL;
        case ReleaseFault::StandardException:
            throw std::runtime_error("the driver went away");
        case ReleaseFault::OtherException:
            throw 7;
        case ReleaseFault::None:
            break;
    }
    return clReleaseKernel(kernel);
}

namespace {

TEST_F(OpenCLKernelBuild, CleanSourceFillsBothEntriesAndLogsOnlyTheDevice) {
    markGPUInactive();
    buildBoth();
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(list.entries[i].name, kernelNames[i]);
        EXPECT_EQ(kernelName(list.entries[i].kernel), kernelNames[i]);
    }
    // The compiler's log holds only its terminator: no line for it.
    EXPECT_EQ(qvtest::loggedMessages(log.file()), Lines{"KWT :: Initialized new device: OpenCL"});
    const Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    EXPECT_FALSE(skeleton.gpuInactive);
    EXPECT_FALSE(skeleton.cpuNoticeArmed);
    EXPECT_EQ(skeleton.info->gpuApi.get(), "OpenCL");
    EXPECT_EQ(GPUDispose(GPUType::OpenCL, &list), PF_Err_NONE);
}

TEST_F(OpenCLKernelBuild, WarningsAreOneErrorLineAndTheBuildGoesOn) {
    qvtest::openCLKernelText = kWarningOnly;
    buildBoth();
    const Lines messages = qvtest::loggedMessages(log.file());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "KWT :: Initialized new device: OpenCL");
    EXPECT_THAT(messages[1], StartsWith(errorLine("InitializeOpenCL", "warning: ")));
    EXPECT_THAT(messages[1], HasSubstr("kernels built with care"));
    EXPECT_EQ(GPUDispose(GPUType::OpenCL, &list), PF_Err_NONE);
}

// Nor does it count as an active device: the flags stay as they were.
TEST_F(OpenCLKernelBuild, SourceThatDoesNotCompileLeavesTheListAlone) {
    qvtest::openCLKernelText = kDoesNotCompile;
    list.entries[0].kernel = list.entries[1].kernel = kOldKernel;
    markGPUInactive();
    EXPECT_EQ(build(&list), 512);
    EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);
    EXPECT_TRUE(Machine::SkeletonInfo::getInstance().cpuNoticeArmed);
    const Lines messages = qvtest::loggedMessages(log.file());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "KWT :: Initialized new device: OpenCL");
    EXPECT_EQ(messages[1], errorLine("InitializeOpenCL", "OpenCL Assert: Code: 0xFFFFFFF5 (Build program failure)"));
    // The compiler's log, in the compiler's words.
    EXPECT_THAT(messages[2], StartsWith(errorLine("InitializeOpenCL", "")));
    EXPECT_THAT(messages[2], HasSubstr("notDeclared"));
    for (const KernelEntry& entry : list.entries) {
        EXPECT_EQ(entry.kernel, kOldKernel);
        EXPECT_STREQ(entry.name, "");
    }
}

TEST_F(OpenCLKernelBuild, MissingKernelStopsAtItsEntryWithTheOpenCLStatus) {
    qvtest::openCLKernelText = kWithoutResizeKernel;
    list.entries[1].kernel = kOldKernel;
    EXPECT_EQ(build(&list), CL_INVALID_KERNEL_NAME);
    EXPECT_EQ(qvtest::loggedMessages(log.file()), (Lines{"KWT :: Initialized new device: OpenCL",
                                  errorLine("InitializeOpenCL", "Can't initialize kernel function \"ResizeKernel\"")}));
    EXPECT_EQ(kernelName(list.entries[0].kernel), "MainKernel");
    EXPECT_STREQ(list.entries[1].name, "ResizeKernel");
    EXPECT_EQ(list.entries[1].kernel, kOldKernel);
    leftOver.push_back(list.entries[0].kernel);
}

// Each function refuses a missing list with its own line; only a CUDA disposal has nothing to refuse.
TEST_F(OpenCLKernelBuild, NullListIsRefusedByEachFunction) {
    struct Row {
        const char* call;
        std::function<PF_Err()> run;
        PF_Err result;
        Lines lines;
    };
    const std::vector<Row> rows = {
        {"InitializeGPU", [&] { return build(nullptr); }, 512,
         {"KWT :: Initialized new device: OpenCL", errorLine("InitializeGPU", "KernelList pointer is null")}},
        {"InitializeOpenCL",
         [&] { return InitializeOpenCL(nullptr, static_cast<cl_device_id>(device), static_cast<cl_context>(context)); },
         512, {errorLine("InitializeOpenCL", "KernelList pointer is null")}},
        {"GPUDispose OpenCL", [] { return GPUDispose(GPUType::OpenCL, nullptr); }, 512,
         {errorLine("GPUDispose", "KernelList pointer is null")}},
        {"GPUDispose CUDA", [] { return GPUDispose(GPUType::CUDA, nullptr); }, PF_Err_NONE, {}},
    };
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        EffectLog fresh;
        markGPUInactive();
        skeleton.gpuInactive = false;
        EXPECT_EQ(row.run(), row.result);
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.lines);
        const bool disposal = std::string(row.call).rfind("GPUDispose", 0) == 0;
        // A build without a list changes nothing; a disposal marks the GPU inactive first, whatever follows.
        EXPECT_EQ(skeleton.gpuInactive, disposal);
        EXPECT_TRUE(skeleton.cpuNoticeArmed);
        EXPECT_EQ(skeleton.info->gpuApi.get(), "before");
    }
}

// What a build records of the framework, for every type: the framework's name whether the build then succeeds or
// not, and an active device only when it succeeds.
TEST_F(OpenCLKernelBuild, OnlyABuildThatSucceedsClearsTheFlags) {
    struct Row {
        int type;
        PF_Err result;
        Lines lines;
        const char* gpuApi;
        bool listTouched;
    };
    const Row rows[] = {
        {0, PF_Err_NONE, {"KWT :: Initialized new device: CUDA"}, "CUDA", false},
        {1, PF_Err_NONE, {"KWT :: Initialized new device: OpenCL"}, "OpenCL", true},
        {2, 512, {"KWT :: Initialized new device: Metal", errorLine("InitializeGPU", "Metal is not available")}, "Metal",
         false},
        {-1, 512, {errorLine("InitializeGPU", "Unsupported GPU type")}, "before", false},
        {3, 512, {errorLine("InitializeGPU", "Unsupported GPU type")}, "before", false},
    };
    const Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EffectLog fresh;
        markGPUInactive();
        KernelList target{};
        target.entries[0].kernel = target.entries[1].kernel = kOldKernel;
        EXPECT_EQ(build(&target, static_cast<GPUType>(row.type)), row.result);
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.lines);
        EXPECT_EQ(skeleton.gpuInactive, row.result != PF_Err_NONE);
        EXPECT_EQ(skeleton.cpuNoticeArmed, row.result != PF_Err_NONE);
        EXPECT_EQ(skeleton.info->gpuApi.get(), row.gpuApi);
        EXPECT_EQ(target.entries[0].kernel != kOldKernel, row.listTouched);
        if (row.listTouched) {
            for (const KernelEntry& entry : target.entries) leftOver.push_back(entry.kernel);
        }
    }
}

TEST_F(OpenCLKernelBuild, DisposalReleasesEachKernelOnceAndKeepsTheNames) {
    buildBoth();
    const std::vector<cl_kernel> built = {static_cast<cl_kernel>(list.entries[0].kernel),
                                          static_cast<cl_kernel>(list.entries[1].kernel)};
    Machine::SkeletonInfo::getInstance().gpuInactive = false;

    EXPECT_EQ(GPUDispose(GPUType::OpenCL, &list), PF_Err_NONE);
    EXPECT_EQ(releases.attempted, built);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.entries[i].kernel, nullptr);
        EXPECT_STREQ(list.entries[i].name, kernelNames[i]);
    }
    EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);

    EXPECT_EQ(GPUDispose(GPUType::OpenCL, &list), PF_Err_NONE);
    EXPECT_EQ(releases.attempted.size(), 2u) << "nothing left to release";
    EXPECT_EQ(qvtest::loggedMessages(log.file()), Lines{"KWT :: Initialized new device: OpenCL"});
}

// A release that fails or throws, and disposals for frameworks that own no OpenCL kernels.
TEST_F(OpenCLKernelBuild, DisposalFaultsAndOtherFrameworks) {
    struct Row {
        const char* name;
        GPUType type;
        ReleaseFault fault;
        PF_Err result;
        size_t releasesAttempted;
        bool entriesCleared;
        bool secondReleased;  // the second kernel went back to OpenCL
        const char* line;     // one error line from GPUDispose, or none
    };
    const Row rows[] = {
        // A failed release is reported and the other kernel is still released; both entries are cleared.
        {"failed release", GPUType::OpenCL, ReleaseFault::Status, 512, 2, true, true,
         "OpenCL Assert: Code: 0xFFFFFFD0 (Invalid kernel)"},
        // An exception stops the walk where it is: the entry being released and the later one keep their kernels.
        {"standard exception", GPUType::OpenCL, ReleaseFault::StandardException, PF_Err_NONE, 1, false, false,
         "Could not destroy it in a graceful way. Error: the driver went away"},
        {"other exception", GPUType::OpenCL, ReleaseFault::OtherException, PF_Err_NONE, 1, false, false,
         "Could not destroy it in a graceful way. Unknown Error."},
        {"CUDA", GPUType::CUDA, ReleaseFault::None, PF_Err_NONE, 0, true, false, nullptr},
        {"Metal", GPUType::Metal, ReleaseFault::None, PF_Err_NONE, 0, true, false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        buildBoth();
        void* const built[2] = {list.entries[0].kernel, list.entries[1].kernel};
        EffectLog fresh;
        releases = KernelReleases{row.fault, {}};
        Machine::SkeletonInfo::getInstance().gpuInactive = false;

        EXPECT_EQ(GPUDispose(row.type, &list), row.result);
        EXPECT_EQ(releases.attempted.size(), row.releasesAttempted);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(list.entries[i].kernel, row.entriesCleared ? nullptr : built[i]) << i;
        }
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.line ? Lines{errorLine("GPUDispose", row.line)} : Lines{});
        EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);

        // A second disposal finds only what the first left.
        releases = KernelReleases{};
        const size_t stillHeld = row.entriesCleared ? 0 : 2;
        EXPECT_EQ(GPUDispose(GPUType::OpenCL, &list), PF_Err_NONE);
        EXPECT_EQ(releases.attempted.size(), stillHeld);
        // Cleared entries whose kernels no disposal released give them back to PoCL here.
        if (row.entriesCleared) leftOver.insert(leftOver.end(), built, built + (row.secondReleased ? 1 : 2));
        list = KernelList{};
    }
}

}  // namespace
