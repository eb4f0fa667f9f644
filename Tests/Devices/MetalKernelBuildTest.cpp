// Kernel building and disposal of the macOS form, on the Metal stand-in, with kernel texts and device faults of
// the test's choosing: what the list holds, what is logged (the compiler's errors summed up), what comes back, and
// how the GPU flags move.
#define QV_GPU_FAIL 512
#include "Quorvalline_AePrGPU_Functions.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "DeviceLog.h"
#include "EffectLog.h"
#include "KernelTexts.h"

namespace {
using Lines = std::vector<std::string>;

// A clean text with MainKernel and ResizeKernel, the functions the build looks up for entries 0
// and 1, as the failure rows below show.
constexpr const char* kBothKernels = R"(#include <metal_stdlib>
using namespace metal;
kernel void MainKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 1.0f; }
kernel void ResizeKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 2.0f; }
)";
// Compiles with only an unused-variable warning, so the build succeeds but the compiler still
// reports something for the summary to filter.
constexpr const char* kWarningOnly = R"(#include <metal_stdlib>
using namespace metal;
kernel void MainKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) {
    int unused = 0;
    out[p.x] = 1.0f;
}
kernel void ResizeKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 2.0f; }
)";
// Two errors with a warning between them.
constexpr const char* kDoesNotCompile = R"(#include <metal_stdlib>
kernel void MainKernel(device float* v [[buffer(0)]], uint2 p [[thread_position_in_grid]]) {
    v[p.x] = undeclaredOne;
    int unused = 0;
    v[p.y] = undeclaredTwo;
}
)";
// Holds MainKernel alone: entry 0 gets its pipeline, then the lookup of ResizeKernel for entry 1
// fails.
constexpr const char* kWithoutResizeKernel = R"(#include <metal_stdlib>
kernel void MainKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 1.0f; }
)";

// An error line as the shared GPU functions header logs it, with its line number hidden.
std::string errorLine(const std::string& function, const std::string& text) {
    return qvtest::loggedError("Quorvalline_AePrGPU_Functions.h", function, text);
}

// Any value other than null or a built pipeline would do; finding it still in an entry after a
// build shows the build did not write that kernel.
void* const kOldKernel = reinterpret_cast<void*>(0x0dd);  // what an entry held before a build

// Only an error followed by its echoed source line makes it into the summary, as "error [line:col]
// message: line" with the echoed line's leading blanks dropped. Warnings and caret lines are left
// out. For example, "program_source:3:14: error: 'a' was not declared" followed by "    v = a;"
// gives "error [3:14] 'a' was not declared: v = a;\n".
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
    // On a mismatch the description is printed, so the failing row can be seen.
    for (const auto& [description, summary] : rows) EXPECT_EQ(compilerSummary(description), summary) << description;
}

// Each test gets its own default device and log file, and a list that starts zeroed.
class MetalKernelBuild : public ::testing::Test {
protected:
    void SetUp() override {
        device = MTL::CreateSystemDefaultDevice();
        // metalKernelText is global and outlives each test, so it is reset here; otherwise a text
        // set by an earlier test would carry over.
        qvtest::metalKernelText = kBothKernels;
    }
    void TearDown() override {
        // Pipelines are released before the device, since each one holds a reference to it (the
        // clean build test counts one per pipeline).
        for (void* kernel : leftOver) static_cast<MTL::ComputePipelineState*>(kernel)->release();
        device->release();
    }

    // The Metal path is given no context, only the device.
    PF_Err build(KernelList* target, GPUType type = GPUType::Metal) { return InitializeGPU(type, target, device, nullptr); }
    // Its ASSERTs return from this helper alone, not from the test that calls it.
    void buildBoth() {
        ASSERT_EQ(build(&list), PF_Err_NONE);
        ASSERT_NE(list.entries[0].kernel, nullptr);
        ASSERT_NE(list.entries[1].kernel, nullptr);
    }
    // Only meaningful once a Metal build has put a pipeline in that entry.
    MTL::ComputePipelineState* pipeline(int entry) const {
        return static_cast<MTL::ComputePipelineState*>(list.entries[entry].kernel);
    }
    // The description the stand-in's compiler gives for a text that does not compile.
    std::string compilerDescription(const char* text) const {
        // The description is copied into a std::string before the pool is released, because the
        // error came back inside this pool and may go with it.
        NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
        NS::Error* error = nullptr;
        EXPECT_EQ(device->newLibrary(NS::String::string(text), nullptr, &error), nullptr);
        const std::string description = error ? error->localizedDescription()->utf8String() : "";
        pool->release();
        return description;
    }
    // The GPU flags and framework name the other way round from what a build past the list check leaves.
    static void markGPUInactive() {
        // These are the opposite of what a successful build leaves, so a test can see a build
        // change them; "before" is a name no framework records.
        Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
        skeleton.gpuInactive = true;
        skeleton.cpuNoticeArmed = true;
        skeleton.info->gpuApi.set("before");
    }
    Lines messages() const { return qvtest::loggedMessages(log.file()); }

    EffectLog log;
    MTL::Device* device = nullptr;
    KernelList list{};
    std::vector<void*> leftOver;  // pipelines the effect no longer holds but did not release
};

TEST_F(MetalKernelBuild, CleanSourceGivesBothPipelinesAndNothingElseOutlivesTheBuild) {
    markGPUInactive();
    // The baseline comes before the build, because each pipeline adds one device reference. If the
    // count starts at 1, it is 3 after buildBoth and back to 1 after disposal.
    const NS::UInteger deviceReferences = device->retainCount();
    buildBoth();
    EXPECT_EQ(messages(), (Lines{"KWT :: Initialized new device: Metal", "KWT :: Metal Compiled Successfully"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(list.entries[i].name, kernelNames[i]);
        EXPECT_EQ(pipeline(i)->retainCount(), 1u);
    }
    // Only the pipelines hold the device: the library and functions went with the build's pool.
    EXPECT_EQ(device->retainCount(), deviceReferences + 2);
    const Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    EXPECT_FALSE(skeleton.gpuInactive);
    EXPECT_FALSE(skeleton.cpuNoticeArmed);
    EXPECT_EQ(skeleton.info->gpuApi.get(), "Metal");

    // Disposal releases both pipelines, and with them the device references they held.
    EXPECT_EQ(GPUDispose(GPUType::Metal, &list), PF_Err_NONE);
    EXPECT_EQ(device->retainCount(), deviceReferences);
}

// The summary holds no message of the error kind: an empty error line, and the build goes on.
TEST_F(MetalKernelBuild, WarningsGiveAnEmptySummaryAndTheBuildGoesOn) {
    // No error-kind message is in the summary, so the error line between the two usual lines has
    // empty text.
    qvtest::metalKernelText = kWarningOnly;
    buildBoth();
    EXPECT_EQ(messages(), (Lines{"KWT :: Initialized new device: Metal", errorLine("InitializeMetal", ""),
                                 "KWT :: Metal Compiled Successfully"}));
    EXPECT_EQ(GPUDispose(GPUType::Metal, &list), PF_Err_NONE);
}

TEST_F(MetalKernelBuild, SourceThatDoesNotCompileIsLoggedWholeThenSummedUp) {
    qvtest::metalKernelText = kDoesNotCompile;
    // The expected whole-description line comes from compiling the same text directly, so it
    // follows whatever the compiler says rather than a fixed string.
    std::string description = compilerDescription(kDoesNotCompile);
    ASSERT_FALSE(description.empty());
    // With the sentinel in place, the loop below shows a compile failure leaves the kernels
    // untouched and the zeroed names empty.
    list.entries[0].kernel = list.entries[1].kernel = kOldKernel;

    EXPECT_EQ(build(&list), 512);
    const Lines logged = messages();
    // Asserted first so that logged[1] and logged[2] are in range.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0], "KWT :: Initialized new device: Metal");
    description.pop_back();  // the log writes the line break at its end itself
    EXPECT_EQ(logged[1], qvtest::loggedError("AePrGPU_Errors.h", "MTLErr", "Metal error: " + description));
    const std::regex summary(R"(KWT :: ERROR \[Quorvalline_AePrGPU_Functions\.h:N:InitializeMetal\] :: )"
                             R"(error \[3:14\] [^\n]*undeclaredOne[^\n]*: v\[p\.x\] = undeclaredOne;\n)"
                             R"(error \[5:14\] [^\n]*undeclaredTwo[^\n]*: v\[p\.y\] = undeclaredTwo;)");
    EXPECT_TRUE(std::regex_match(logged[2], summary)) << logged[2];
    for (const KernelEntry& entry : list.entries) {
        EXPECT_EQ(entry.kernel, kOldKernel);
        EXPECT_STREQ(entry.name, "");
    }
}

// A build that stops part-way: the entries before the failing one are filled, the failing one gets its name and
// keeps its old kernel, and the device keeps no library.
TEST_F(MetalKernelBuild, FailuresPartWay) {
    struct Row {
        const char* name;
        const char* text;
        bool pipelineFault;
        bool withDevice;
        // Also the index of the failing entry: the entries before it are built, it gets its name,
        // and later ones are untouched.
        int entriesBuilt;
        Lines lines;  // after the "Initialized" line
    };
    // The fault row and the no device row both stop at entry 0. Only the fault row has a library,
    // and so an MTLErr line.
    const Row rows[] = {
        {"missing kernel", kWithoutResizeKernel, false, true, 1,
         {errorLine("InitializeMetal", "Can't initialize kernel function \"ResizeKernel\"")}},
        {"pipeline creation fails", kBothKernels, true, true, 0,
         {qvtest::loggedError("AePrGPU_Errors.h", "MTLErr",
                              "Metal error: Compiler encountered an internal error (fault injected)"),
          errorLine("InitializeMetal", "\"MainKernel\" function errr")}},
        // Without a device there is no library and no error: no "Metal error" line.
        {"no device", kBothKernels, false, false, 0,
         {errorLine("InitializeMetal", "Can't initialize kernel function \"MainKernel\"")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EffectLog fresh;
        qvtest::metalKernelText = row.text;
        // Set on every row, off included, so one row's fault does not reach the next.
        device->setStandInFault(MTL::StandInFault::PipelineCreation, row.pipelineFault);
        // Taken per row, because pipelines left over from earlier rows still hold the device.
        const NS::UInteger deviceReferences = device->retainCount();
        KernelList target{};
        target.entries[0].kernel = target.entries[1].kernel = kOldKernel;

        // Called directly rather than through build(), so the no device row can pass null.
        EXPECT_EQ(InitializeGPU(GPUType::Metal, &target, row.withDevice ? device : nullptr, nullptr), 512);
        Lines expected{"KWT :: Initialized new device: Metal"};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), expected);
        // For "missing kernel", failing is 1: entry 0 is built and named MainKernel, and entry 1
        // is named ResizeKernel but keeps the sentinel.
        const int failing = row.entriesBuilt;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(target.entries[i].name, i <= failing ? kernelNames[i] : "");
            if (i < failing) {
                EXPECT_NE(target.entries[i].kernel, kOldKernel);
                // The target is never disposed of, so the fixture releases these pipelines at
                // tear-down.
                leftOver.push_back(target.entries[i].kernel);
            } else {
                EXPECT_EQ(target.entries[i].kernel, kOldKernel);
            }
        }
        // Rises by one per pipeline made (1 for the missing kernel, 0 otherwise): no library or
        // function keeps the device after the build.
        EXPECT_EQ(device->retainCount(), deviceReferences + NS::UInteger(row.entriesBuilt));
    }
    // Cleared so the fault does not stay on this device after the test.
    device->setStandInFault(MTL::StandInFault::PipelineCreation, false);
}

TEST_F(MetalKernelBuild, NullListIsRefusedByEachFunction) {
    struct Row {
        const char* call;
        std::function<PF_Err()> run;
        PF_Err result;
        Lines lines;
        bool disposal;
    };
    // A null list makes each function log its refusal and return 512, except a CUDA disposal,
    // which returns PF_Err_NONE and logs nothing.
    const std::vector<Row> rows = {
        {"InitializeGPU", [&] { return build(nullptr); }, 512,
         {"KWT :: Initialized new device: Metal", errorLine("InitializeGPU", "KernelList pointer is null")}, false},
        {"InitializeMetal", [&] { return InitializeMetal(nullptr, device); }, 512,
         {errorLine("InitializeMetal", "KernelList pointer is null")}, false},
        {"GPUDispose Metal", [] { return GPUDispose(GPUType::Metal, nullptr); }, 512,
         {errorLine("GPUDispose", "KernelList pointer is null")}, true},
        {"GPUDispose CUDA", [] { return GPUDispose(GPUType::CUDA, nullptr); }, PF_Err_NONE, {}, true},
    };
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        EffectLog fresh;
        markGPUInactive();
        // Only gpuInactive is turned off, so a disposal turning it back on shows, while
        // cpuNoticeArmed and the name prove nothing else moved.
        skeleton.gpuInactive = false;
        EXPECT_EQ(row.run(), row.result);
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.lines);
        // A disposal marks the GPU inactive even with no list; a build refused for a missing list
        // does not.
        EXPECT_EQ(skeleton.gpuInactive, row.disposal);
        EXPECT_TRUE(skeleton.cpuNoticeArmed);
        EXPECT_EQ(skeleton.info->gpuApi.get(), "before");
    }
}

// The framework's name whether the build then succeeds or not; an active device only when it succeeds.
TEST_F(MetalKernelBuild, OnlyABuildThatSucceedsClearsTheFlags) {
    struct Row {
        int type;
        PF_Err result;
        Lines lines;
        const char* gpuApi;
    };
    // Types 0 to 2 are cast to CUDA, OpenCL and Metal. With -1 outside them, no device line is
    // logged and the name stays "before".
    const Row rows[] = {
        {0, 512, {"KWT :: Initialized new device: CUDA", errorLine("InitializeGPU", "CUDA is not available")}, "CUDA"},
        {1, 512, {"KWT :: Initialized new device: OpenCL", errorLine("InitializeGPU", "Unsupported GPU type")}, "OpenCL"},
        {2, PF_Err_NONE, {"KWT :: Initialized new device: Metal", "KWT :: Metal Compiled Successfully"}, "Metal"},
        {-1, 512, {errorLine("InitializeGPU", "Unsupported GPU type")}, "before"},
    };
    const Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EffectLog fresh;
        markGPUInactive();
        KernelList target{};
        EXPECT_EQ(build(&target, static_cast<GPUType>(row.type)), row.result);
        EXPECT_EQ(qvtest::loggedMessages(fresh.file()), row.lines);
        EXPECT_EQ(skeleton.gpuInactive, row.result != PF_Err_NONE);
        EXPECT_EQ(skeleton.cpuNoticeArmed, row.result != PF_Err_NONE);
        EXPECT_EQ(skeleton.info->gpuApi.get(), row.gpuApi);
        for (const KernelEntry& entry : target.entries) {
            // Only the Metal row fills entries, and this target is never disposed of, so its
            // pipelines go to leftOver.
            if (entry.kernel) leftOver.push_back(entry.kernel);
        }
    }
}

// A Metal disposal releases each pipeline once and clears the entries; a disposal for another framework clears
// them without releasing anything.
TEST_F(MetalKernelBuild, DisposalReleasesPipelinesOnlyForMetal) {
    // Each pass builds the list afresh, so every type's disposal starts from two live pipelines.
    for (int type : {2, 0, 1}) {
        SCOPED_TRACE(type);
        buildBoth();
        // The extra reference makes the count tell: 1 after disposal means released, 2 means the
        // list's reference was left.
        MTL::ComputePipelineState* const built[2] = {pipeline(0)->retain(), pipeline(1)->retain()};
        Machine::SkeletonInfo::getInstance().gpuInactive = false;

        EXPECT_EQ(GPUDispose(static_cast<GPUType>(type), &list), PF_Err_NONE);
        const bool released = type == 2;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(built[i]->retainCount(), released ? 1u : 2u) << i;
            EXPECT_EQ(list.entries[i].kernel, nullptr) << i;
            EXPECT_STREQ(list.entries[i].name, kernelNames[i]) << i;
        }
        EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);
        // The entries are already null, so this Metal disposal has nothing to release and still
        // returns PF_Err_NONE.
        EXPECT_EQ(GPUDispose(GPUType::Metal, &list), PF_Err_NONE) << "a second disposal finds nothing";

        for (MTL::ComputePipelineState* state : built) {
            state->release();
            // When disposal did not release, the list's reference is dropped here as well as the
            // test's.
            if (!released) state->release();
        }
    }
}

}  // namespace
