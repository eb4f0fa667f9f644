// The framework each form builds its kernels on, as the kernel building tests drive it: the Windows form on PoCL,
// the macOS form on the Metal stand-in. A test program is built in one form and has that form's framework,
// ThisFramework: its device, kernel texts of the tests' choosing, its kernel objects' references, and what its
// builds log. Included first, before the shared GPU header is anywhere else: the Windows form releases its kernels
// through the tests (releaseKernelForTest), which count the calls and can make them fail or throw.
#pragma once

#define QV_GPU_FAIL 512
#if QV_TARGET_WINDOWS
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
cl_int releaseKernelForTest(cl_kernel kernel);
#define clReleaseKernel releaseKernelForTest
#include "Quorvalline_AePrGPU_Functions.h"
#undef clReleaseKernel
#include "HostApplication.h"
#else
#include "Quorvalline_AePrGPU_Functions.h"
#endif

#include <gmock/gmock.h>

#include <regex>
#include <string>
#include <vector>

#include "DeviceLog.h"
#include "KernelTexts.h"

namespace qvtest {

using Lines = std::vector<std::string>;

inline std::string buildError(const std::string& function, const std::string& text) {
    return loggedError("Quorvalline_AePrGPU_Functions.h", function, text);
}

// What InitializeGPU gives for one GPU type in this form: its result, its log, and the framework name it records
// (none: the name is left as it was).
struct BuildOfType {
    int type;
    PF_Err result;
    Lines lines;
    const char* gpuApi;
};

#if QV_TARGET_WINDOWS

class OpenCLKernels {
public:
    static constexpr GPUType kType = GPUType::OpenCL;
    static constexpr const char* kName = "OpenCL";
    static constexpr const char* kBuilder = "InitializeOpenCL";
    static constexpr PF_Err kMissingKernelResult = CL_INVALID_KERNEL_NAME;  // OpenCL's own status

    static constexpr const char* kBothKernels =
        "__kernel void MainKernel(__global float* out) { out[0] = 1.0f; }\n"
        "__kernel void ResizeKernel(__global float* out) { out[0] = 2.0f; }\n";
    // Its code differs from kBothKernels: PoCL caches builds, build log included, by the preprocessed text.
    static constexpr const char* kWarningOnly =
        "#warning kernels built with care\n"
        "__kernel void MainKernel(__global float* out) { out[0] = 3.0f; }\n"
        "__kernel void ResizeKernel(__global float* out) { out[0] = 4.0f; }\n";
    static constexpr const char* kDoesNotCompile =
        "__kernel void MainKernel(__global float* out) { out[0] = notDeclared; }\n";
    static constexpr const char* kWithoutResizeKernel =
        "__kernel void MainKernel(__global float* out) { out[0] = 1.0f; }\n";

    OpenCLKernels() {
        PF_GPUDeviceInfo info{};
        EXPECT_EQ(app_.gpu().deviceInfo(0, &info), PF_Err_NONE);
        device_ = info.devicePV;
        context_ = info.contextPV;
    }

    static void useText(const char* text) { openCLKernelText = text; }
    PF_Err build(GPUType type, KernelList* list) { return InitializeGPU(type, list, device_, context_); }
    PF_Err buildWithoutList() {
        return InitializeOpenCL(nullptr, static_cast<cl_device_id>(device_), static_cast<cl_context>(context_));
    }

    static cl_uint references(void* kernel) {
        cl_uint count = 0;
        clGetKernelInfo(static_cast<cl_kernel>(kernel), CL_KERNEL_REFERENCE_COUNT, sizeof count, &count, nullptr);
        return count;
    }
    static void retain(void* kernel) { clRetainKernel(static_cast<cl_kernel>(kernel)); }
    static void release(void* kernel) { clReleaseKernel(static_cast<cl_kernel>(kernel)); }
    // An entry's kernel after a build: the kernel of the entry's name, held by the list alone.
    static void expectBuilt(void* kernel, const char* name) {
        char built[64] = {};
        clGetKernelInfo(static_cast<cl_kernel>(kernel), CL_KERNEL_FUNCTION_NAME, sizeof(built) - 1, built, nullptr);
        EXPECT_STREQ(built, name);
        EXPECT_EQ(references(kernel), 1u);
    }

    // The compiler's log holds only its terminator after a clean build: no line for it.
    static Lines builtLog() { return {"KWT :: Initialized new device: OpenCL"}; }
    // The compiler's log, in the compiler's words, is one error line.
    static testing::Matcher<Lines> warningLog() {
        return testing::ElementsAre("KWT :: Initialized new device: OpenCL",
                                    testing::AllOf(testing::StartsWith(buildError(kBuilder, "warning: ")),
                                                   testing::HasSubstr("kernels built with care")));
    }
    testing::Matcher<Lines> failedCompileLog() const {
        return testing::ElementsAre(
            "KWT :: Initialized new device: OpenCL",
            buildError(kBuilder, "OpenCL Assert: Code: 0xFFFFFFF5 (Build program failure)"),
            testing::AllOf(testing::StartsWith(buildError(kBuilder, "")), testing::HasSubstr("notDeclared")));
    }
    // The Windows form builds OpenCL kernels and has CUDA's compiled in.
    static std::vector<BuildOfType> buildsOfEachType() {
        return {
            {0, PF_Err_NONE, {"KWT :: Initialized new device: CUDA"}, "CUDA"},
            {1, PF_Err_NONE, {"KWT :: Initialized new device: OpenCL"}, "OpenCL"},
            {2, 512, {"KWT :: Initialized new device: Metal", buildError("InitializeGPU", "Metal is not available")},
             "Metal"},
            {-1, 512, {buildError("InitializeGPU", "Unsupported GPU type")}, nullptr},
            {3, 512, {buildError("InitializeGPU", "Unsupported GPU type")}, nullptr},
        };
    }

private:
    host::HostApplication app_;
    void* device_ = nullptr;
    void* context_ = nullptr;
};
using ThisFramework = OpenCLKernels;

#else

class MetalKernels {
public:
    static constexpr GPUType kType = GPUType::Metal;
    static constexpr const char* kName = "Metal";
    static constexpr const char* kBuilder = "InitializeMetal";
    static constexpr PF_Err kMissingKernelResult = 512;

    static constexpr const char* kBothKernels = R"(#include <metal_stdlib>
using namespace metal;
kernel void MainKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 1.0f; }
kernel void ResizeKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 2.0f; }
)";
    static constexpr const char* kWarningOnly = R"(#include <metal_stdlib>
using namespace metal;
kernel void MainKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) {
    int unused = 0;
    out[p.x] = 1.0f;
}
kernel void ResizeKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 2.0f; }
)";
    // Two errors with a warning between them.
    static constexpr const char* kDoesNotCompile = R"(#include <metal_stdlib>
kernel void MainKernel(device float* v [[buffer(0)]], uint2 p [[thread_position_in_grid]]) {
    v[p.x] = undeclaredOne;
    int unused = 0;
    v[p.y] = undeclaredTwo;
}
)";
    static constexpr const char* kWithoutResizeKernel = R"(#include <metal_stdlib>
kernel void MainKernel(device float* out [[buffer(0)]], uint2 p [[thread_position_in_grid]]) { out[p.x] = 1.0f; }
)";

    MetalKernels() : device_(MTL::CreateSystemDefaultDevice()) {}
    ~MetalKernels() { device_->release(); }
    MetalKernels(const MetalKernels&) = delete;
    MetalKernels& operator=(const MetalKernels&) = delete;

    MTL::Device* device() const { return device_; }
    static void useText(const char* text) { metalKernelText = text; }
    PF_Err build(GPUType type, KernelList* list) { return InitializeGPU(type, list, device_, nullptr); }
    PF_Err buildWithoutList() { return InitializeMetal(nullptr, device_); }

    static NS::UInteger references(void* kernel) { return pipeline(kernel)->retainCount(); }
    static void retain(void* kernel) { pipeline(kernel)->retain(); }
    static void release(void* kernel) { pipeline(kernel)->release(); }
    // An entry's kernel after a build: a pipeline state of this device, held by the list alone.
    void expectBuilt(void* kernel, const char*) const {
        EXPECT_EQ(pipeline(kernel)->device(), device_);
        EXPECT_EQ(references(kernel), 1u);
    }

    static Lines builtLog() { return {"KWT :: Initialized new device: Metal", "KWT :: Metal Compiled Successfully"}; }
    // The summary holds no message of the error kind: an empty error line, and the build goes on.
    static testing::Matcher<Lines> warningLog() {
        return testing::ElementsAre("KWT :: Initialized new device: Metal", buildError(kBuilder, ""),
                                    "KWT :: Metal Compiled Successfully");
    }
    // The compiler's description whole, then each error summed up with its position and echoed line.
    testing::Matcher<Lines> failedCompileLog() const {
        std::string description = compilerDescription(kDoesNotCompile);
        EXPECT_FALSE(description.empty());
        if (!description.empty()) description.pop_back();  // the log writes the line break at its end itself
        return testing::ElementsAre(
            "KWT :: Initialized new device: Metal",
            loggedError("AePrGPU_Errors.h", "MTLErr", "Metal error: " + description),
            testing::Truly([](const std::string& summary) {
                static const std::regex errors(
                    R"(KWT :: ERROR \[Quorvalline_AePrGPU_Functions\.h:N:InitializeMetal\] :: )"
                    R"(error \[3:14\] [^\n]*undeclaredOne[^\n]*: v\[p\.x\] = undeclaredOne;\n)"
                    R"(error \[5:14\] [^\n]*undeclaredTwo[^\n]*: v\[p\.y\] = undeclaredTwo;)");
                return std::regex_match(summary, errors);
            }));
    }
    // The macOS form builds Metal kernels only.
    static std::vector<BuildOfType> buildsOfEachType() {
        return {
            {0, 512, {"KWT :: Initialized new device: CUDA", buildError("InitializeGPU", "CUDA is not available")},
             "CUDA"},
            {1, 512, {"KWT :: Initialized new device: OpenCL", buildError("InitializeGPU", "Unsupported GPU type")},
             "OpenCL"},
            {2, PF_Err_NONE, builtLog(), "Metal"},
            {-1, 512, {buildError("InitializeGPU", "Unsupported GPU type")}, nullptr},
        };
    }

private:
    static MTL::ComputePipelineState* pipeline(void* kernel) { return static_cast<MTL::ComputePipelineState*>(kernel); }
    // The description the stand-in's compiler gives for a text that does not compile.
    std::string compilerDescription(const char* text) const {
        NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
        NS::Error* error = nullptr;
        EXPECT_EQ(device_->newLibrary(NS::String::string(text), nullptr, &error), nullptr);
        const std::string description = error ? error->localizedDescription()->utf8String() : "";
        pool->release();
        return description;
    }

    MTL::Device* device_;
};
using ThisFramework = MetalKernels;

#endif

}  // namespace qvtest
