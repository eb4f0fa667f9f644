// Kernel building and disposal of the shared GPU header, in the form this program is built as and on that form's
// framework (KernelBuildFrameworks.h), with kernel texts and faults of the test's choosing: what the list holds,
// what is logged, what comes back, and how the GPU flags move. One suite serves every framework; the cases only one
// framework has follow it.
#include "KernelBuildFrameworks.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>

#include "EffectLog.h"

namespace {

using qvtest::buildError;
using qvtest::Lines;

void* const kOldKernel = reinterpret_cast<void*>(0x0dd);  // what an entry held before a build

template <typename Framework>
class KernelBuild : public ::testing::Test {
protected:
    KernelBuild() { Framework::useText(Framework::kBothKernels); }
    ~KernelBuild() override {
        for (void* kernel : leftOver) Framework::release(kernel);
    }

    PF_Err build(KernelList* target, GPUType type = Framework::kType) { return framework.build(type, target); }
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
    static std::string initialized(const std::string& framework) {
        return "KWT :: Initialized new device: " + framework;
    }
    Lines messages() const { return qvtest::loggedMessages(log.file()); }

    EffectLog log;
    Framework framework;
    KernelList list{};
    std::vector<void*> leftOver;  // kernels the effect no longer holds but did not release
};

TYPED_TEST_SUITE(KernelBuild, ::testing::Types<qvtest::ThisFramework>);

TYPED_TEST(KernelBuild, CleanSourceFillsBothEntriesAndLogsOnlyTheBuild) {
    this->markGPUInactive();
    this->buildBoth();
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(this->list.entries[i].name, kernelNames[i]);
        this->framework.expectBuilt(this->list.entries[i].kernel, kernelNames[i]);
    }
    EXPECT_EQ(this->messages(), TypeParam::builtLog());
    const Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    EXPECT_FALSE(skeleton.gpuInactive);
    EXPECT_FALSE(skeleton.cpuNoticeArmed);
    EXPECT_EQ(skeleton.info->gpuApi.get(), TypeParam::kName);
    EXPECT_EQ(GPUDispose(TypeParam::kType, &this->list), PF_Err_NONE);
}

TYPED_TEST(KernelBuild, WarningsAreLoggedAndTheBuildGoesOn) {
    TypeParam::useText(TypeParam::kWarningOnly);
    this->buildBoth();
    EXPECT_THAT(this->messages(), TypeParam::warningLog());
    EXPECT_EQ(GPUDispose(TypeParam::kType, &this->list), PF_Err_NONE);
}

// Nor does it count as an active device: the flags stay as they were.
TYPED_TEST(KernelBuild, SourceThatDoesNotCompileLeavesTheListAlone) {
    TypeParam::useText(TypeParam::kDoesNotCompile);
    this->list.entries[0].kernel = this->list.entries[1].kernel = kOldKernel;
    this->markGPUInactive();
    EXPECT_EQ(this->build(&this->list), 512);
    EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);
    EXPECT_TRUE(Machine::SkeletonInfo::getInstance().cpuNoticeArmed);
    EXPECT_THAT(this->messages(), this->framework.failedCompileLog());
    for (const KernelEntry& entry : this->list.entries) {
        EXPECT_EQ(entry.kernel, kOldKernel);
        EXPECT_STREQ(entry.name, "");
    }
}

// The entries before the missing kernel's are filled; its own gets its name and keeps its old kernel.
TYPED_TEST(KernelBuild, AMissingKernelStopsTheBuildAtItsEntry) {
    TypeParam::useText(TypeParam::kWithoutResizeKernel);
    KernelList& list = this->list;
    list.entries[0].kernel = list.entries[1].kernel = kOldKernel;
    EXPECT_EQ(this->build(&list), TypeParam::kMissingKernelResult);
    const std::string missing = "Can't initialize kernel function \"ResizeKernel\"";
    EXPECT_EQ(this->messages(), (Lines{this->initialized(TypeParam::kName), buildError(TypeParam::kBuilder, missing)}));
    EXPECT_STREQ(list.entries[0].name, "MainKernel");
    ASSERT_NE(list.entries[0].kernel, kOldKernel);
    this->framework.expectBuilt(list.entries[0].kernel, "MainKernel");
    this->leftOver.push_back(list.entries[0].kernel);
    EXPECT_STREQ(list.entries[1].name, "ResizeKernel");
    EXPECT_EQ(list.entries[1].kernel, kOldKernel);
}

// Each function refuses a missing list with its own line; only a CUDA disposal has nothing to refuse.
TYPED_TEST(KernelBuild, NullListIsRefusedByEachFunction) {
    struct Row {
        std::string call;
        std::function<PF_Err()> run;
        PF_Err result;
        Lines lines;
        bool disposal;
    };
    const std::vector<Row> rows = {
        {"InitializeGPU", [&] { return this->build(nullptr); }, 512,
         {this->initialized(TypeParam::kName), buildError("InitializeGPU", "KernelList pointer is null")}, false},
        {TypeParam::kBuilder, [&] { return this->framework.buildWithoutList(); }, 512,
         {buildError(TypeParam::kBuilder, "KernelList pointer is null")}, false},
        {"GPUDispose", [] { return GPUDispose(TypeParam::kType, nullptr); }, 512,
         {buildError("GPUDispose", "KernelList pointer is null")}, true},
        {"GPUDispose CUDA", [] { return GPUDispose(GPUType::CUDA, nullptr); }, PF_Err_NONE, {}, true},
    };
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        EffectLog fresh;
        this->markGPUInactive();
        skeleton.gpuInactive = false;
        EXPECT_EQ(row.run(), row.result);
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.lines);
        // A build without a list changes nothing; a disposal marks the GPU inactive first, whatever follows.
        EXPECT_EQ(skeleton.gpuInactive, row.disposal);
        EXPECT_TRUE(skeleton.cpuNoticeArmed);
        EXPECT_EQ(skeleton.info->gpuApi.get(), "before");
    }
}

// What a build records of the framework, for every type: the framework's name whether the build then succeeds or
// not, and an active device only when it succeeds. Only this form's framework fills the list.
TYPED_TEST(KernelBuild, OnlyABuildThatSucceedsClearsTheFlags) {
    const Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    for (const qvtest::BuildOfType& row : TypeParam::buildsOfEachType()) {
        SCOPED_TRACE(row.type);
        EffectLog fresh;
        this->markGPUInactive();
        KernelList target{};
        target.entries[0].kernel = target.entries[1].kernel = kOldKernel;
        EXPECT_EQ(this->build(&target, static_cast<GPUType>(row.type)), row.result);
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.lines);
        EXPECT_EQ(skeleton.gpuInactive, row.result != PF_Err_NONE);
        EXPECT_EQ(skeleton.cpuNoticeArmed, row.result != PF_Err_NONE);
        EXPECT_EQ(skeleton.info->gpuApi.get(), row.gpuApi ? row.gpuApi : "before");
        const bool filled = row.type == static_cast<int>(TypeParam::kType);
        for (const KernelEntry& entry : target.entries) {
            EXPECT_EQ(entry.kernel != kOldKernel, filled);
            if (filled) this->leftOver.push_back(entry.kernel);
        }
    }
}

// A disposal for this form's framework releases each kernel once; one for another framework releases nothing.
// Either clears the entries, keeps their names, logs nothing and marks the GPU inactive; a second disposal finds
// nothing left to release.
TYPED_TEST(KernelBuild, DisposalReleasesOnlyItsFrameworksKernels) {
    for (const GPUType type : {GPUType::CUDA, GPUType::OpenCL, GPUType::Metal}) {
        SCOPED_TRACE(GPUS[static_cast<int>(type)]);
        this->buildBoth();
        void* const built[2] = {this->list.entries[0].kernel, this->list.entries[1].kernel};
        for (void* kernel : built) TypeParam::retain(kernel);  // the test's own reference shows what is released
        EffectLog fresh;
        Machine::SkeletonInfo::getInstance().gpuInactive = false;

        EXPECT_EQ(GPUDispose(type, &this->list), PF_Err_NONE);
        const bool released = type == TypeParam::kType;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(TypeParam::references(built[i]), released ? 1u : 2u) << i;
            EXPECT_EQ(this->list.entries[i].kernel, nullptr) << i;
            EXPECT_STREQ(this->list.entries[i].name, kernelNames[i]) << i;
        }
        EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);
        EXPECT_EQ(GPUDispose(TypeParam::kType, &this->list), PF_Err_NONE);
        for (void* kernel : built) EXPECT_EQ(TypeParam::references(kernel), released ? 1u : 2u);
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), Lines{});

        for (void* kernel : built) {
            TypeParam::release(kernel);
            if (!released) TypeParam::release(kernel);
        }
    }
}

#if QV_TARGET_WINDOWS

enum class ReleaseFault { None, Status, StandardException, OtherException };

struct KernelReleases {
    ReleaseFault fault = ReleaseFault::None;  // for the next release only
    std::vector<cl_kernel> attempted;
} releases;

}  // namespace

cl_int releaseKernelForTest(cl_kernel kernel) {
    releases.attempted.push_back(kernel);
    switch (std::exchange(releases.fault, ReleaseFault::None)) {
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

using OpenCLKernelBuild = KernelBuild<qvtest::OpenCLKernels>;

// Kernels go back to OpenCL in list order. A release that fails is reported and the walk goes on; one that throws
// stops the walk where it is, leaving the entry being released and the later one with their kernels.
TEST_F(OpenCLKernelBuild, DisposalReleasesInListOrderThroughFaults) {
    struct Row {
        const char* name;
        ReleaseFault fault;
        PF_Err result;
        size_t releasesAttempted;
        bool entriesCleared;
        const char* line;  // one error line from GPUDispose, or none
    };
    const Row rows[] = {
        {"no fault", ReleaseFault::None, PF_Err_NONE, 2, true, nullptr},
        {"failed release", ReleaseFault::Status, 512, 2, true, "OpenCL Assert: Code: 0xFFFFFFD0 (Invalid kernel)"},
        {"standard exception", ReleaseFault::StandardException, PF_Err_NONE, 1, false,
         "Could not destroy it in a graceful way. Error: the driver went away"},
        {"other exception", ReleaseFault::OtherException, PF_Err_NONE, 1, false,
         "Could not destroy it in a graceful way. Unknown Error."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        buildBoth();
        void* const built[2] = {list.entries[0].kernel, list.entries[1].kernel};
        EffectLog fresh;
        releases = KernelReleases{row.fault, {}};

        EXPECT_EQ(GPUDispose(GPUType::OpenCL, &list), row.result);
        const std::vector<cl_kernel> inListOrder = {static_cast<cl_kernel>(built[0]), static_cast<cl_kernel>(built[1])};
        EXPECT_EQ(releases.attempted,
                  std::vector<cl_kernel>(inListOrder.begin(), inListOrder.begin() + row.releasesAttempted));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(list.entries[i].kernel, row.entriesCleared ? nullptr : built[i]) << i;
        }
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.line ? Lines{buildError("GPUDispose", row.line)} : Lines{});
        EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);

        // A second disposal finds only what the first left.
        releases = KernelReleases{};
        EXPECT_EQ(GPUDispose(GPUType::OpenCL, &list), PF_Err_NONE);
        EXPECT_EQ(releases.attempted.size(), row.entriesCleared ? 0u : 2u);
        // The release that failed gave nothing back: the test gives that kernel back to PoCL.
        if (row.fault == ReleaseFault::Status) leftOver.push_back(built[0]);
        list = KernelList{};
    }
}

#else

TEST(CompilerSummary, ListsEachErrorWithItsPositionAndEchoedLine) {
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {"program_source:3:9: warning: unused variable 'x'\n    int x = 0;\n        ^\n", ""},
        {"program_source:3:14: error: 'a' was not declared\n    v = a;\n        ^\n", "error [3:14] 'a' was not declared: v = a;\n"},
        {"program_source:3:14: error: 'a' was not declared\n    v = a;\n        ^\n"
         "program_source:4:9: warning: unused variable 'x'\n    int x = 0;\n        ^\n"
         "program_source:5:2: error: expected ';'\n\tw = b\n\t     ^\n",
         "error [3:14] 'a' was not declared: v = a;\nerror [5:2] expected ';': w = b\n"},
        // An error without an echoed line after it is not a complete message.
        {"program_source:7:1: error: the end\n", ""},
    };
    for (const auto& [description, summary] : rows) EXPECT_EQ(compilerSummary(description), summary) << description;
}

using MetalKernelBuild = KernelBuild<qvtest::MetalKernels>;

// The library and the functions go with the build's autorelease pool: only the pipelines it made hold the device,
// until they are disposed of.
TEST_F(MetalKernelBuild, OnlyThePipelinesMadeHoldTheDevice) {
    MTL::Device* device = framework.device();
    const NS::UInteger deviceReferences = device->retainCount();
    buildBoth();
    EXPECT_EQ(device->retainCount(), deviceReferences + 2);
    EXPECT_EQ(GPUDispose(GPUType::Metal, &list), PF_Err_NONE);
    EXPECT_EQ(device->retainCount(), deviceReferences);

    qvtest::MetalKernels::useText(qvtest::MetalKernels::kWithoutResizeKernel);
    EXPECT_EQ(build(&list), 512);
    EXPECT_EQ(device->retainCount(), deviceReferences + 1);
    EXPECT_EQ(GPUDispose(GPUType::Metal, &list), PF_Err_NONE);
    EXPECT_EQ(device->retainCount(), deviceReferences);
}

// A build that stops at its first entry: the entries keep their old kernels, the first gets its name, and the
// device keeps no library.
TEST_F(MetalKernelBuild, FailuresAtTheFirstEntry) {
    struct Row {
        const char* name;
        bool pipelineFault;
        bool withDevice;
        Lines lines;  // after the "Initialized" line
    };
    const Row rows[] = {
        {"pipeline creation fails", true, true,
         {qvtest::loggedError("AePrGPU_Errors.h", "MTLErr",
                              "Metal error: Compiler encountered an internal error (fault injected)"),
          buildError("InitializeMetal", "\"MainKernel\" function errr")}},
        // Without a device there is no library and no error: no "Metal error" line.
        {"no device", false, false, {buildError("InitializeMetal", "Can't initialize kernel function \"MainKernel\"")}},
    };
    MTL::Device* device = framework.device();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EffectLog fresh;
        device->setStandInFault(MTL::StandInFault::PipelineCreation, row.pipelineFault);
        const NS::UInteger deviceReferences = device->retainCount();
        KernelList target{};
        target.entries[0].kernel = target.entries[1].kernel = kOldKernel;

        EXPECT_EQ(InitializeGPU(GPUType::Metal, &target, row.withDevice ? device : nullptr, nullptr), 512);
        Lines expected{initialized("Metal")};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), expected);
        EXPECT_STREQ(target.entries[0].name, "MainKernel");
        EXPECT_STREQ(target.entries[1].name, "");
        for (const KernelEntry& entry : target.entries) EXPECT_EQ(entry.kernel, kOldKernel);
        EXPECT_EQ(device->retainCount(), deviceReferences);
    }
    device->setStandInFault(MTL::StandInFault::PipelineCreation, false);
}

#endif

}  // namespace
