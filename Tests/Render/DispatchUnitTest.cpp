// The GPU render dispatch and the After Effects GPU smart render on their own, in one form per program: the
// Windows form on OpenCL (PoCL), the macOS form on the Metal stand-in. Probe kernels with the names and argument
// lists of the effect's kernels record the values, blocks and grid each pass was given.
#define QV_GPU_FAIL 512

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

#include "DispatchProbeLayout.h"
#include "EffectLog.h"
#include "FakeGpuHost.h"
#include "Quorvalline_AePrGPU_Functions.h"  // this test's own copy of GPURender and RoundUp
#if QV_TARGET_WINDOWS
#include "Win32StandIn.h"
#else
#include "MacStandIn.h"
#endif

// One suite name per form, so that the two programs' tests stay apart in the test list.
#if QV_TARGET_WINDOWS
#define GpuDispatch GpuDispatchInWindowsForm
#else
#define GpuDispatch GpuDispatchInMacOSForm
#endif

namespace {

constexpr A_long kPixelBytes = 16;  // four 32-bit floats
constexpr int kBlock = 16;

std::string gpuRenderError(const std::string& text) {
    return "KWT :: ERROR [Quorvalline_AePrGPU_Functions.h:N:GPURender] :: " + text;
}

// What one probe pass left in the buffer it wrote.
struct PassRecord {
    bool ran = false;
    std::vector<float> values;
    std::vector<float> data;  // main pass: the KernelData fields
    int gridColumns = 0;
    int gridRows = 0;
    float localWidth = 0, localHeight = 0;
};

PassRecord recordIn(const std::vector<float>& buffer, int valueCount) {
    PassRecord record;
    record.values.assign(buffer.begin() + PROBE_VALUES, buffer.begin() + PROBE_VALUES + valueCount);
    record.data.assign(buffer.begin() + PROBE_DATA, buffer.begin() + PROBE_DATA + 17);
    record.gridColumns =
        int(std::count(buffer.begin() + PROBE_COLUMNS, buffer.begin() + PROBE_COLUMNS + PROBE_MAX_GRID, 1.0f));
    record.gridRows = int(std::count(buffer.begin() + PROBE_ROWS, buffer.begin() + PROBE_ROWS + PROBE_MAX_GRID, 1.0f));
    record.ran = record.gridColumns > 0;
    record.localWidth = buffer[PROBE_LOCAL_SIZE];
    record.localHeight = buffer[PROBE_LOCAL_SIZE + 1];
    return record;
}

std::vector<float> asFloats(std::initializer_list<double> values) { return {values.begin(), values.end()}; }

class GpuDispatch : public ::testing::Test {
protected:
    struct Frame {
        PF_EffectWorld* input;
        PF_EffectWorld* output;
    };

    // An input and an output world, rows packed unless the input's row bytes are given.
    Frame frame(A_long inputWidth, A_long inputHeight, A_long outputWidth, A_long outputHeight,
                A_long inputRowbytes = 0) {
        Frame made{host.world(inputWidth, inputHeight, inputRowbytes ? inputRowbytes : inputWidth * kPixelBytes),
                   host.world(outputWidth, outputHeight, outputWidth * kPixelBytes)};
        made.output->pix_aspect_ratio = PF_RationalScale{3, 2};
        return made;
    }

    PF_Err smartRender(const Frame& frame, KernelData& data, PF_GPU_Framework framework,
                       PF_PixelFormat format = PF_PixelFormat_GPU_BGRA128) {
        PF_SmartRenderInput input{};
        input.pre_render_data = &data;
        input.gpu_data = withGpuData ? &listInHandle : nullptr;
        input.what_gpu = framework;
        input.device_index = 0;
        PF_SmartRenderExtra extra{&input, nullptr};
        return SmartRenderGPU(&host.in_data, &host.out_data, format, frame.input, frame.output, &extra, &data);
    }
    PF_Err smartRender(const Frame& frame, KernelData& data) { return smartRender(frame, data, device.framework()); }

    // GPURender straight, with the blocks SmartRenderGPU makes for these worlds.
    PF_Err gpuRender(GPUType type, KernelList* kernels, const Frame& frame, PF_EffectWorld* intermediate,
                     KernelData& data, void* context) {
        const PF_GPUDeviceInfo info = device.info();
        const A_long outputPitch = frame.output->rowbytes / kPixelBytes;
        const CommonKernelParams common{outputPitch, outputPitch, 0, uint32_t(frame.output->width),
                                        uint32_t(frame.output->height)};
        const ResizeKernelParams resize{frame.input->rowbytes / kPixelBytes,
                                        outputPitch,
                                        0,
                                        uint32_t(frame.input->width),
                                        uint32_t(frame.input->height),
                                        uint32_t(frame.output->width),
                                        uint32_t(frame.output->height),
                                        data.originH,
                                        data.originV};
        return GPURender(type, kernels, info.devicePV, context, info.command_queuePV, host.memoryOf(frame.input),
                         host.memoryOf(intermediate), host.memoryOf(frame.output), &data, common, resize, kBlock);
    }
    PF_Err gpuRender(GPUType type, KernelList* kernels, const Frame& frame, PF_EffectWorld* intermediate,
                     KernelData& data) {
        return gpuRender(type, kernels, frame, intermediate, data, device.info().contextPV);
    }

    PassRecord mainPass(const Frame& frame) { return recordIn(device.read(host.memoryOf(frame.output)), 5); }
    PassRecord resizePass(PF_EffectWorld* intermediate) {
        return recordIn(device.read(host.memoryOf(intermediate)), 9);
    }
    PassRecord resizePass() { return resizePass(host.created.at(0).world); }
    bool readByMainPass(PF_EffectWorld* world) { return device.read(host.memoryOf(world))[PROBE_INPUT_MARK] == 1.0f; }
    std::vector<std::string> errorLines() const {
        std::vector<std::string> errors;
        for (const std::string& line : log.lines()) {
            if (line.rfind("KWT :: ERROR ", 0) == 0) errors.push_back(line);
        }
        return errors;
    }

    EffectLog log;
    ProbeDevice device;
    FakeGpuHost host{device};
    KernelList* listInHandle = &device.kernels();  // the device's GPU data: a handle to the list
    bool withGpuData = true;
};

// The kernels get the output's layout for the main pass and the input's placement for the resize pass, and both
// passes cover the output rounded up to whole 16 x 16 blocks.
TEST_F(GpuDispatch, InputOffsetInALargerOutput) {
    const Frame f = frame(1920, 1080, 1940, 1070);
    ASSERT_EQ(f.input->rowbytes, 30720);
    ASSERT_EQ(f.output->rowbytes, 31040);
    KernelData data{};
    data.originH = -10;
    data.originV = 5;
    ASSERT_EQ(smartRender(f, data), PF_Err_NONE);

    ASSERT_EQ(host.created.size(), 1u);
    const FakeGpuHost::Creation& intermediate = host.created[0];
    EXPECT_EQ(intermediate.width, 1940);
    EXPECT_EQ(intermediate.height, 1070);
    EXPECT_EQ(intermediate.pixelAspectRatio.num, 3);
    EXPECT_EQ(intermediate.pixelAspectRatio.den, 2u);
    EXPECT_EQ(intermediate.field, PF_Field_UPPER);
    EXPECT_EQ(intermediate.format, PF_PixelFormat_GPU_BGRA128);
    EXPECT_TRUE(intermediate.clear);
    EXPECT_EQ(host.disposed, std::vector<PF_EffectWorld*>{intermediate.world});

    const PassRecord resize = resizePass();
    EXPECT_EQ(resize.values, asFloats({1920, 1940, 0, 1920, 1080, 1940, 1070, -10, 5}));
    EXPECT_EQ(resize.gridColumns, 1952);
    EXPECT_EQ(resize.gridRows, 1072);
    const PassRecord main = mainPass(f);
    EXPECT_EQ(main.values, asFloats({1940, 1940, 0, 1940, 1070}));
    EXPECT_EQ(main.gridColumns, 1952);
    EXPECT_EQ(main.gridRows, 1072);
    EXPECT_TRUE(readByMainPass(intermediate.world));
    EXPECT_FALSE(readByMainPass(f.input));
    if (device.type() == GPUType::OpenCL) {
        EXPECT_EQ(resize.localWidth, 16.0f);
        EXPECT_EQ(resize.localHeight, 16.0f);
        EXPECT_EQ(main.localWidth, 16.0f);
        EXPECT_EQ(main.localHeight, 16.0f);
    }
    EXPECT_EQ(host.suitesHeld, 0);
}

// The main pass reads its input with the output's layout, so an input in any other layout goes through the
// resize pass first; an input already in the output's layout is read in place.
TEST_F(GpuDispatch, ResizePassRunsWhenTheInputsLayoutDiffersFromTheOutputs) {
    struct Case {
        const char* name;
        A_long inputWidth, inputHeight, inputRowbytes, originH, originV;
        bool resized;
    };
    const Case cases[] = {
        {"same layout at (0, 0)", 40, 30, 40 * kPixelBytes, 0, 0, false},
        {"offset (0, 5)", 40, 30, 40 * kPixelBytes, 0, 5, true},
        {"offset (-3, 0)", 40, 30, 40 * kPixelBytes, -3, 0, true},
        {"one pixel narrower", 39, 30, 39 * kPixelBytes, 0, 0, true},
        {"one row shorter", 40, 29, 40 * kPixelBytes, 0, 0, true},
        {"padded rows", 40, 30, 48 * kPixelBytes, 0, 0, true},
        {"larger", 50, 40, 50 * kPixelBytes, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        const Frame f = frame(c.inputWidth, c.inputHeight, 40, 30, c.inputRowbytes);
        KernelData data{};
        data.originH = c.originH;
        data.originV = c.originV;
        ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
        const PassRecord resize = resizePass();
        EXPECT_EQ(resize.ran, c.resized);
        if (c.resized) {
            EXPECT_EQ(resize.values, asFloats({double(c.inputRowbytes / kPixelBytes), 40, 0, double(c.inputWidth),
                                               double(c.inputHeight), 40, 30, double(c.originH), double(c.originV)}));
        }
        EXPECT_TRUE(mainPass(f).ran);
        EXPECT_EQ(readByMainPass(host.created[0].world), c.resized);
        EXPECT_EQ(readByMainPass(f.input), !c.resized);
    }
}

TEST_F(GpuDispatch, GridCoversTheOutputInWholeBlocks) {
    const std::pair<A_long, A_long> sizes[] = {{1, 1}, {16, 16}, {17, 9}, {1920, 1080}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Frame f = frame(width, height, width, height);
        KernelData data{};
        ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
        const PassRecord main = mainPass(f);
        EXPECT_EQ(main.gridColumns, int(RoundUp(uint64_t(width), kBlock)));
        EXPECT_EQ(main.gridRows, int(RoundUp(uint64_t(height), kBlock)));
        EXPECT_EQ(main.values, asFloats({double(width), double(width), 0, double(width), double(height)}));
    }
}

#if QV_TARGET_MACOS  // one source for both forms: tested once
TEST(RoundUp, RoundsUpToWholeMultiplesAndKeepsZero) {
    const std::tuple<uint64_t, uint64_t, uint64_t> cases[] = {
        {0, 16, 0}, {1, 16, 16}, {16, 16, 16}, {17, 16, 32}, {1080, 16, 1088}, {1940, 16, 1952}, {5, 1, 5}};
    for (const auto& [value, multiple, rounded] : cases) EXPECT_EQ(RoundUp(value, multiple), rounded) << value;
}
#endif

// The two switches are applied to the caller's block before the kernels get it, on every render: a block
// rendered twice has its comp time added twice.
TEST_F(GpuDispatch, SwitchesAreAppliedInTheCallersBlockOnEachRender) {
    const Frame f = frame(8, 8, 8, 8);
    KernelData data{};
    data.is_uniform_displace = true;
    data.is_follow_time = true;
    data.x_displace = 0.25f;
    data.y_displace = 0.75f;
    data.time = 1.0f;
    data.comp_time = 2.5f;
    ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
    EXPECT_EQ(data.y_displace, 0.25f);
    EXPECT_EQ(data.time, 3.5f);
    PassRecord main = mainPass(f);
    EXPECT_EQ(main.data[6], 0.25f);  // y_displace
    EXPECT_EQ(main.data[14], 3.5f);  // time
    ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
    EXPECT_EQ(data.time, 6.0f);
    EXPECT_EQ(mainPass(f).data[14], 6.0f);

    KernelData still{};
    still.x_displace = 0.25f;
    still.y_displace = 0.75f;
    still.time = 1.0f;
    still.comp_time = 2.5f;
    ASSERT_EQ(smartRender(f, still), PF_Err_NONE);
    EXPECT_EQ(still.y_displace, 0.75f);
    EXPECT_EQ(still.time, 1.0f);
    main = mainPass(f);
    EXPECT_EQ(main.data[6], 0.75f);
    EXPECT_EQ(main.data[14], 1.0f);
}

// Every field of the block reaches the kernels as the caller left it.
TEST_F(GpuDispatch, KernelsReceiveTheBlockFieldForField) {
    const Frame f = frame(4, 4, 4, 4);
    KernelData data{-3,     7,      8,    -12,  false, false, 0.125f, 0.5f, float(std::numbers::pi / 3),
                    0.375f, 0.625f, 3.0f, 2.5f, 4.0f,  1.5f,  -0.75f, true};
    ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
    EXPECT_EQ(mainPass(f).data, asFloats({-3, 7, 8, -12, 0, 0, 0.125, 0.5, float(std::numbers::pi / 3), 0.375, 0.625,
                                          3.0, 2.5, 4.0, 1.5, -0.75, 1}));
}

TEST_F(GpuDispatch, OnlyTheFloatGpuFormatRenders) {
    const Frame f = frame(4, 4, 4, 4);
    KernelData data{};
    EXPECT_EQ(smartRender(f, data, device.framework(), PF_PixelFormat_ARGB128), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    EXPECT_EQ(host.deviceQueries, 0);
    EXPECT_TRUE(host.created.empty());
    EXPECT_FALSE(mainPass(f).ran);
    EXPECT_TRUE(log.lines().empty());
}

// A framework number the effect does not know ends the render with 512, before any world is made, and wins over
// a wrong pixel format.
TEST_F(GpuDispatch, UnknownFrameworkNumberIsRefusedWithALine) {
    const std::pair<PF_GPU_Framework, PF_PixelFormat> cases[] = {
        {0, PF_PixelFormat_GPU_BGRA128}, {4, PF_PixelFormat_GPU_BGRA128}, {4, PF_PixelFormat_ARGB128}};
    const Frame f = frame(4, 4, 4, 4);
    for (const auto& [framework, format] : cases) {
        KernelData data{};
        EXPECT_EQ(smartRender(f, data, framework, format), PF_Err_INTERNAL_STRUCT_DAMAGED) << framework;
    }
    EXPECT_TRUE(host.created.empty());
    EXPECT_FALSE(mainPass(f).ran);
    const std::string line = "KWT :: ERROR [Quorvalline_AeGPU.cpp:N:SmartRenderGPU] :: Something wrong with GPU";
    EXPECT_EQ(log.lines(), std::vector<std::string>(3, line));
    EXPECT_EQ(host.suitesHeld, 0);
}

// A failing host call skips what follows it; the intermediate world, once made, is disposed of in every case.
TEST_F(GpuDispatch, HostFailuresSkipTheRestAndTheIntermediateGoesInEveryCase) {
    struct Case {
        const char* function;
        int fromCall;
        size_t disposed;
        bool rendered;
    };
    const Case cases[] = {
        {"GetDeviceInfo", 1, 0, false},   {"CreateGPUWorld", 1, 0, false},  {"GetGPUWorldData", 1, 1, false},
        {"GetGPUWorldData", 2, 1, false}, {"GetGPUWorldData", 3, 1, false}, {"DisposeGPUWorld", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " from call " + std::to_string(c.fromCall));
        host.reset();
        host.faults[c.function] = FakeGpuHost::Fault{PF_Err_OUT_OF_MEMORY, c.fromCall};
        const Frame f = frame(8, 8, 8, 8);
        KernelData data{};
        EXPECT_EQ(smartRender(f, data), PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(host.disposed.size(), c.disposed);
        EXPECT_EQ(mainPass(f).ran, c.rendered);
        EXPECT_EQ(host.suitesHeld, 0);
    }
}

// A device without GPU data reaches the dispatch with no kernel list, which it refuses; the intermediate world
// still goes.
TEST_F(GpuDispatch, NoGpuDataIsRefused) {
    withGpuData = false;
    const Frame f = frame(8, 8, 8, 8);
    KernelData data{};
    EXPECT_EQ(smartRender(f, data), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(errorLines(), std::vector<std::string>{gpuRenderError("KernelList pointer is null")});
    EXPECT_EQ(host.disposed.size(), 1u);
    EXPECT_FALSE(mainPass(f).ran);
}

TEST_F(GpuDispatch, UnknownFrameworkTypeIsRefusedWithItsNumber) {
    const Frame f = frame(8, 8, 8, 8);
    PF_EffectWorld* intermediate = host.world(8, 8, 8 * kPixelBytes);
    for (const int type : {5, 7}) {
        KernelData data{};
        data.is_uniform_displace = true;
        data.x_displace = 0.5f;
        EXPECT_EQ(gpuRender(static_cast<GPUType>(type), &device.kernels(), f, intermediate, data), 512);
        EXPECT_EQ(log.lines().back(), gpuRenderError("Uknown GPU framework. Value: " + std::to_string(type)));
        EXPECT_EQ(data.y_displace, 0.5f);  // the block is prepared before the framework is looked at
    }
    EXPECT_FALSE(mainPass(f).ran);
}

// The frameworks a form has no branch for answer 0 without rendering; a missing list is refused first, except
// for CUDA, which keeps nothing in it.
TEST_F(GpuDispatch, FrameworksWithoutABranchInThisFormRenderNothing) {
    const Frame f = frame(8, 8, 8, 8);
    PF_EffectWorld* intermediate = host.world(8, 8, 8 * kPixelBytes);
    KernelData data{};
    data.is_follow_time = true;
    data.comp_time = 2.0f;
#if QV_TARGET_MACOS
    EXPECT_EQ(gpuRender(GPUType::CUDA, nullptr, f, intermediate, data), PF_Err_NONE);
    EXPECT_EQ(data.time, 2.0f);
    EXPECT_EQ(gpuRender(GPUType::OpenCL, &device.kernels(), f, intermediate, data), PF_Err_NONE);
    EXPECT_EQ(gpuRender(GPUType::OpenCL, nullptr, f, intermediate, data), 512);
#else
    EXPECT_EQ(gpuRender(GPUType::Metal, &device.kernels(), f, intermediate, data), PF_Err_NONE);
    EXPECT_EQ(data.time, 2.0f);
    EXPECT_EQ(gpuRender(GPUType::Metal, nullptr, f, intermediate, data), 512);
#endif
    EXPECT_EQ(log.lines().back(), gpuRenderError("KernelList pointer is null"));
    EXPECT_FALSE(mainPass(f).ran);
}

// The first render, and the first after a CPU notice, look the device up and take the CPU-only warning away;
// other renders ask nothing and leave the warning, also when the lookup found no name (an adapter without a
// description, a machine without accelerator entries).
TEST_F(GpuDispatch, DeviceIsLookedUpOnceUntilACpuNoticeAsksAgain) {
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    Machine::SystemInfo& info = *skeleton.info;
    const Frame f = frame(4, 4, 4, 4);
    const auto namingLines = [&] {
        const std::vector<std::string> lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("KWT :: GPU: ", 0) == 0; });
    };
    // As a CPU notice leaves it.
    const auto notice = [&] {
        info.deviceName.set("");
        info.cpuOnlyWarning.set("warning");
        info.cpuOnlyHint.set("hint");
        skeleton.deviceLookedUp = false;
    };
    notice();
    KernelData data{};
    ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
    EXPECT_EQ(namingLines(), 1);
    EXPECT_FALSE(info.deviceName.get().empty());
    EXPECT_EQ(info.cpuOnlyWarning.get(), "");
    EXPECT_EQ(info.cpuOnlyHint.get(), "");

    info.cpuOnlyWarning.set("warning");
    info.cpuOnlyHint.set("hint");
    ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
    EXPECT_EQ(namingLines(), 1);
    EXPECT_EQ(info.cpuOnlyWarning.get(), "warning");
    EXPECT_EQ(info.cpuOnlyHint.get(), "hint");

#if QV_TARGET_WINDOWS
    qvWin32SetAdapter("driver.dll", "", "\\.\\DISPLAY1");
#else
    qvMacSetOperatingSystemVersion(14, 2, 1);
    qvMacClearAccelerators();
#endif
    notice();
    for (int frameCount = 0; frameCount < 3; ++frameCount) ASSERT_EQ(smartRender(f, data), PF_Err_NONE);
#if QV_TARGET_WINDOWS
    qvWin32DescribeThisMachine();
#else
    qvMacDescribeThisMachine();
#endif
    EXPECT_EQ(namingLines(), 2) << "one lookup for the three frames";
    EXPECT_EQ(info.deviceName.get(), "");
    EXPECT_EQ(info.cpuOnlyWarning.get(), "");
}

// Render threads share the device's kernels: each frame's passes get that frame's buffers and block, however the
// threads' calls interleave.
TEST_F(GpuDispatch, FramesDispatchedFromManyThreadsKeepTheirOwnArguments) {
    constexpr int kThreads = 8, kFramesPerThread = 25;
    struct Job {
        Frame frame;
        PF_EffectWorld* intermediate;
        KernelData data;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < kThreads * kFramesPerThread; ++i) {
        Job job{frame(8, 8, 8, 8), host.world(8, 8, 8 * kPixelBytes), KernelData{}};
        job.data.seed = i;
        job.data.originH = i % 2;  // every other frame runs the resize pass too
        jobs.push_back(job);
    }
    std::vector<PF_Err> results(jobs.size(), -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = size_t(t); i < jobs.size(); i += kThreads) {
                results[i] =
                    gpuRender(device.type(), &device.kernels(), jobs[i].frame, jobs[i].intermediate, jobs[i].data);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(results[i], PF_Err_NONE);
        const PassRecord main = mainPass(jobs[i].frame);
        EXPECT_EQ(main.data[3], float(i));  // seed
        const bool resized = i % 2 == 1;
        EXPECT_EQ(resizePass(jobs[i].intermediate).values.at(7), resized ? 1.0f : 0.0f);  // inOffsetX
        EXPECT_EQ(readByMainPass(jobs[i].intermediate), resized);
        EXPECT_EQ(readByMainPass(jobs[i].frame.input), !resized);
    }
}

#if QV_TARGET_WINDOWS

// The OpenCL branch needs MainKernel always and ResizeKernel only when the input is brought into the output's
// layout first.
TEST_F(GpuDispatch, OpenCLKernelsMissingFromTheList) {
    struct Case {
        const char* name;
        int missing;
        A_long originH;
        PF_Err result;
        const char* line;
    };
    const Case cases[] = {
        {"MainKernel missing", 0, 0, 512, "Unknown OpenCL Kernel Function: MainKernel"},
        {"ResizeKernel missing, not resizing", 1, 0, PF_Err_NONE, nullptr},
        {"ResizeKernel missing, resizing", 1, 3, 512, "Unknown OpenCL Kernel FunctionResizeKernel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelList partial = device.kernels();
        partial.entries[c.missing].kernel = nullptr;
        const Frame f = frame(8, 8, 8, 8);
        PF_EffectWorld* intermediate = host.world(8, 8, 8 * kPixelBytes);
        KernelData data{};
        data.originH = c.originH;
        const size_t errorsBefore = errorLines().size();
        EXPECT_EQ(gpuRender(GPUType::OpenCL, &partial, f, intermediate, data), c.result);
        const std::vector<std::string> errors = errorLines();
        if (c.line) {
            ASSERT_EQ(errors.size(), errorsBefore + 1);
            EXPECT_EQ(errors.back(), gpuRenderError(c.line));
        } else {
            EXPECT_EQ(errors.size(), errorsBefore);
        }
        EXPECT_EQ(mainPass(f).ran, c.result == PF_Err_NONE);
        EXPECT_FALSE(resizePass(intermediate).ran);
    }
}

// An argument the kernel does not take as given (here ResizeKernel's object standing in for MainKernel, whose
// third argument is a scalar) fails the render with OpenCL's status text.
TEST_F(GpuDispatch, OpenCLArgumentThatCannotBeSetFailsWithTheStatusText) {
    KernelList swapped = device.kernels();
    std::swap(swapped.entries[0].kernel, swapped.entries[1].kernel);
    const Frame f = frame(8, 8, 8, 8);
    PF_EffectWorld* intermediate = host.world(8, 8, 8 * kPixelBytes);
    KernelData data{};
    EXPECT_EQ(gpuRender(GPUType::OpenCL, &swapped, f, intermediate, data), 512);
    EXPECT_EQ(errorLines(),
              std::vector<std::string>{gpuRenderError("OpenCL Assert: Code: 0xFFFFFFCD (Invalid argument size)")});
    EXPECT_FALSE(mainPass(f).ran);
}

// Without a usable context the block's memory object cannot be made: its status comes back, with no line and
// no pass queued.
TEST_F(GpuDispatch, OpenCLBlockThatCannotBeMadeGivesItsStatusWithoutALine) {
    const Frame f = frame(8, 8, 8, 8);
    PF_EffectWorld* intermediate = host.world(8, 8, 8 * kPixelBytes);
    KernelData data{};
    data.originV = 2;
    EXPECT_EQ(gpuRender(GPUType::OpenCL, &device.kernels(), f, intermediate, data, nullptr), CL_INVALID_CONTEXT);
    EXPECT_TRUE(errorLines().empty());
    EXPECT_FALSE(mainPass(f).ran);
    EXPECT_FALSE(resizePass(intermediate).ran);
}

// Without a CUDA device the block cannot be copied to the device: the render stops before any launch with the
// runtime's text, and the host gets 512.
TEST_F(GpuDispatch, CudaRenderWithoutADeviceFailsWithTheRuntimesText) {
    void* probe = nullptr;
    const cudaError_t status = cudaMalloc(&probe, sizeof(KernelData));
    if (status == cudaSuccess) {
        cudaFree(probe);
        GTEST_SKIP() << "this machine has a CUDA device";
    }
    const Frame f = frame(8, 8, 8, 8);
    KernelData data{};
    data.originH = 1;
    EXPECT_EQ(smartRender(f, data, PF_GPU_Framework_CUDA), PF_Err_INTERNAL_STRUCT_DAMAGED);
    const std::string expected = std::string("CUDA Assert: ") + cudaGetErrorString(status);
    const std::string line = log.lines().back();
    EXPECT_EQ(line.rfind("KWT :: ERROR [Quorvalline_AePrGPU_Functions.h:N:GPURender] :: " + expected, 0), 0u) << line;
    EXPECT_EQ(host.disposed.size(), 1u);
}

#else

TEST_F(GpuDispatch, MetalBlockBuffersThatCannotBeMadeFailTheRender) {
    const Frame f = frame(8, 8, 8, 8);
    PF_EffectWorld* intermediate = host.world(8, 8, 8 * kPixelBytes);
    auto* metal = static_cast<MTL::Device*>(device.info().devicePV);
    metal->setStandInFault(MTL::StandInFault::BufferCreation, true);
    KernelData data{};
    EXPECT_EQ(gpuRender(GPUType::Metal, &device.kernels(), f, intermediate, data), 512);
    metal->setStandInFault(MTL::StandInFault::BufferCreation, false);
    EXPECT_EQ(errorLines(), std::vector<std::string>{gpuRenderError("Cannot create the kernel parameter buffers")});
    EXPECT_FALSE(mainPass(f).ran);
}

// An error the command buffer holds right after the commit is reported; one the GPU reports later is not seen.
TEST_F(GpuDispatch, MetalCommandBufferErrorFailsTheRender) {
    const Frame f = frame(8, 8, 8, 8);
    auto* metal = static_cast<MTL::Device*>(device.info().devicePV);
    metal->setStandInFault(MTL::StandInFault::CommandBufferError, true);
    KernelData data{};
    EXPECT_EQ(smartRender(f, data), PF_Err_INTERNAL_STRUCT_DAMAGED);
    metal->setStandInFault(MTL::StandInFault::CommandBufferError, false);
    EXPECT_EQ(errorLines(),
              std::vector<std::string>{"KWT :: ERROR [AePrGPU_Errors.h:N:MTLErr] :: Metal error: Internal "
                                       "error during command buffer execution (fault injected)"});
    EXPECT_FALSE(mainPass(f).ran);
}

#endif

}  // namespace
