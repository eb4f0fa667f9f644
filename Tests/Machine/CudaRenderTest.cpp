// The CUDA branch of the render dispatch (Windows form) over a model of the CUDA runtime: this machine's runtime
// has no driver, and its error 35 can never be cleared, so failures that a device would report once are played
// by the model. The model keeps each thread's last error as the runtime does (kept until read with
// cudaGetLastError, seen without clearing by cudaPeekAtLastError), hands out real memory for device allocations
// and records the launches with the buffers they were given.
#define QV_GPU_FAIL 512

#include <cuda_runtime_api.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Kernel_Data.h"

// The runtime calls and launches of the dispatch, answered by the model below.
cudaError_t modelMalloc(void** pointer, size_t size);
cudaError_t modelMemcpy(void* destination, const void* source, size_t size, cudaMemcpyKind kind);
cudaError_t modelFree(void* pointer);
cudaError_t modelGetLastError();
cudaError_t modelPeekAtLastError();
int modelLaunchMain(const float*, float*, const KernelData* data, std::int32_t, std::int32_t, std::int32_t,
                    std::uint32_t, std::uint32_t, std::int32_t);
int modelLaunchResize(const float*, float*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t,
                      std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t);

#define cudaMalloc modelMalloc
#define cudaMemcpy modelMemcpy
#define cudaFree modelFree
#define cudaGetLastError modelGetLastError
#define cudaPeekAtLastError modelPeekAtLastError
#define launchMainKernel modelLaunchMain
#define launchResizeKernel modelLaunchResize
#include "Quorvalline_AePrGPU_Functions.h"
#undef cudaMalloc
#undef cudaMemcpy
#undef cudaFree
#undef cudaGetLastError
#undef cudaPeekAtLastError
#undef launchMainKernel
#undef launchResizeKernel

#include <gtest/gtest.h>

#include "EffectLog.h"

namespace cudamodel {

enum class Step { None, Allocation, Copy, ResizeLaunch, MainLaunch };

// A failure of the next call of one step. `returned`: the call gives the status (for a launch: its wait does);
// `recorded`: the runtime keeps it as the thread's last error (as it does for a launch that cannot start).
struct Fault {
    Step step = Step::None;
    cudaError_t status = cudaSuccess;
    bool returned = true;
    bool recorded = true;
};

Fault fault;
thread_local cudaError_t lastError = cudaSuccess;
std::vector<std::string> launches;
std::vector<std::pair<const void*, const void*>> launchBuffers;  // each launch's input and output, in launch order
std::vector<float> mainPassDisplace;  // the x displacement each main launch found in the device block
int liveAllocations = 0;

// The status a call of `step` gives, keeping the fault's error as the last error when it is recorded.
cudaError_t call(Step step) {
    if (fault.step != step) return cudaSuccess;
    const Fault now = std::exchange(fault, Fault{});
    if (now.recorded) lastError = now.status;
    return now.returned ? now.status : cudaSuccess;
}

}  // namespace cudamodel

cudaError_t modelMalloc(void** pointer, size_t size) {
    if (const cudaError_t status = cudamodel::call(cudamodel::Step::Allocation)) return status;
    *pointer = std::malloc(size);
    ++cudamodel::liveAllocations;
    return cudaSuccess;
}

cudaError_t modelMemcpy(void* destination, const void* source, size_t size, cudaMemcpyKind) {
    if (const cudaError_t status = cudamodel::call(cudamodel::Step::Copy)) return status;
    std::memcpy(destination, source, size);
    return cudaSuccess;
}

cudaError_t modelFree(void* pointer) {
    std::free(pointer);
    --cudamodel::liveAllocations;
    return cudaSuccess;
}

cudaError_t modelGetLastError() { return std::exchange(cudamodel::lastError, cudaSuccess); }
cudaError_t modelPeekAtLastError() { return cudamodel::lastError; }

int modelLaunchMain(const float* inCur, float* outDst, const KernelData* data, std::int32_t, std::int32_t,
                    std::int32_t, std::uint32_t, std::uint32_t, std::int32_t) {
    cudamodel::launches.push_back("MainKernel");
    cudamodel::launchBuffers.emplace_back(inCur, outDst);
    cudamodel::mainPassDisplace.push_back(data->x_displace);
    return cudamodel::call(cudamodel::Step::MainLaunch);
}

int modelLaunchResize(const float* inSrc, float* outDst, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                      std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {
    cudamodel::launches.push_back("ResizeKernel");
    cudamodel::launchBuffers.emplace_back(inSrc, outDst);
    return cudamodel::call(cudamodel::Step::ResizeLaunch);
}

namespace {

using Lines = std::vector<std::string>;

std::string gpuRenderError(const std::string& text) {
    return "KWT :: ERROR [Quorvalline_AePrGPU_Functions.h:N:GPURender] :: " + text;
}

class CudaRender : public ::testing::Test {
protected:
    void SetUp() override {
        cudamodel::fault = {};
        cudamodel::lastError = cudaSuccess;
        cudamodel::launches.clear();
        cudamodel::launchBuffers.clear();
        cudamodel::mainPassDisplace.clear();
        cudamodel::liveAllocations = 0;
        data.x_displace = 0.25f;
        // The first frame names the device in the log; the rows below start after it.
        ASSERT_EQ(render(), PF_Err_NONE);
    }

    // A frame whose input is offset in the output, so that both passes run.
    PF_Err render() { return render(ResizeKernelParams{6, 8, 0, 6, 6, 8, 8, 1, 1}); }

    // A frame into an 8 x 8 output with packed rows, from an input laid out and placed as `resize` says.
    PF_Err render(const ResizeKernelParams& resize) {
        const CommonKernelParams common{8, 8, 0, 8, 8};
        return GPURender(GPUType::CUDA, nullptr, nullptr, nullptr, nullptr, &source, &intermediate, &destination,
                         &data, common, resize, 16);
    }

    EffectLog log;
    KernelData data{};
    float source = 0, intermediate = 0, destination = 0;
};

// The main pass reads its input with the output's layout, so an input in any other layout is first copied into
// the intermediate buffer, which the main pass then reads; an input already in the output's layout is read in
// place.
TEST_F(CudaRender, MainPassReadsTheIntermediateWhenTheInputsLayoutDiffersFromTheOutputs) {
    struct Case {
        const char* name;
        ResizeKernelParams resize;  // the output is 8 x 8 with packed rows
        bool resized;
    };
    const Case cases[] = {
        {"same layout at (0, 0)", {8, 8, 0, 8, 8, 8, 8, 0, 0}, false},
        {"offset (0, 5)", {8, 8, 0, 8, 8, 8, 8, 0, 5}, true},
        {"offset (-3, 0)", {8, 8, 0, 8, 8, 8, 8, -3, 0}, true},
        {"one pixel narrower", {7, 8, 0, 7, 8, 8, 8, 0, 0}, true},
        {"one row shorter", {8, 8, 0, 8, 7, 8, 8, 0, 0}, true},
        {"padded rows", {10, 8, 0, 8, 8, 8, 8, 0, 0}, true},
    };
    using Buffers = std::vector<std::pair<const void*, const void*>>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cudamodel::launches.clear();
        cudamodel::launchBuffers.clear();
        ASSERT_EQ(render(c.resize), PF_Err_NONE);
        if (c.resized) {
            EXPECT_EQ(cudamodel::launches, (Lines{"ResizeKernel", "MainKernel"}));
            EXPECT_EQ(cudamodel::launchBuffers, (Buffers{{&source, &intermediate}, {&intermediate, &destination}}));
        } else {
            EXPECT_EQ(cudamodel::launches, Lines{"MainKernel"});
            EXPECT_EQ(cudamodel::launchBuffers, (Buffers{{&source, &destination}}));
        }
    }
}

// Each failure fails its own frame once, with the runtime's text; the thread's last error is left clear, so the
// next frame renders.
TEST_F(CudaRender, AFailureFailsItsFrameOnlyAndLeavesNoErrorBehind) {
    using cudamodel::Step;
    struct Row {
        const char* name;
        cudamodel::Fault fault;
        Lines launches;
        std::string line;
    };
    const std::string notCopied = " (kernel parameters not copied to the device)";
    const Row rows[] = {
        {"allocation", {Step::Allocation, cudaErrorMemoryAllocation, true, true}, {},
         std::string(cudaGetErrorString(cudaErrorMemoryAllocation)) + notCopied},
        {"copy", {Step::Copy, cudaErrorInvalidValue, true, true}, {},
         std::string(cudaGetErrorString(cudaErrorInvalidValue)) + notCopied},
        // A launch that cannot start leaves its error for the thread, and its wait finds nothing wrong.
        {"resize launch that cannot start", {Step::ResizeLaunch, cudaErrorInvalidConfiguration, false, true},
         {"ResizeKernel"}, cudaGetErrorString(cudaErrorInvalidConfiguration)},
        // A kernel that fails as it runs: its wait reports it.
        {"main pass failing as it runs", {Step::MainLaunch, cudaErrorLaunchFailure, true, true},
         {"ResizeKernel", "MainKernel"}, cudaGetErrorString(cudaErrorLaunchFailure)},
        {"main pass whose wait alone reports it", {Step::MainLaunch, cudaErrorLaunchFailure, true, false},
         {"ResizeKernel", "MainKernel"}, cudaGetErrorString(cudaErrorLaunchFailure)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EffectLog fresh;
        cudamodel::launches.clear();
        cudamodel::fault = row.fault;
        EXPECT_EQ(render(), 512);
        EXPECT_EQ(cudamodel::launches, row.launches);
        EXPECT_EQ(fresh.lines(), Lines{gpuRenderError("CUDA Assert: " + row.line)});
        EXPECT_EQ(modelPeekAtLastError(), cudaSuccess) << "the failure stays with its frame";
        EXPECT_EQ(cudamodel::liveAllocations, 0);

        cudamodel::launches.clear();
        EXPECT_EQ(render(), PF_Err_NONE);
        EXPECT_EQ(cudamodel::launches, (Lines{"ResizeKernel", "MainKernel"}));
        EXPECT_EQ(fresh.lines().size(), 1u) << "the next frame logs nothing";
        EXPECT_EQ(cudamodel::liveAllocations, 0);
    }
    // Every main pass read the caller's block from the device copy.
    for (float displace : cudamodel::mainPassDisplace) EXPECT_EQ(displace, 0.25f);
}

}  // namespace
