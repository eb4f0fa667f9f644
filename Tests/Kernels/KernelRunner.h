#ifndef QV_TESTS_KERNEL_RUNNER_H
#define QV_TESTS_KERNEL_RUNNER_H

// Runs kernels of an embedded kernel text on one GPU framework (OpenCL on PoCL, or the Metal
// stand-in), with the argument conventions of the kernel macro layer: the buffers first, then
// the 32-bit scalar values in order (OpenCL: one argument each; Metal: one record in the
// buffer after the last buffer). The grid is rounded up to 16 x 16 threadgroups.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class PreparedLaunch {
public:
    virtual ~PreparedLaunch() = default;
    virtual void launchAndWait() = 0;
    virtual void readBack() = 0;   // copies every device buffer back into its host buffer
};

class KernelRunner {
public:
    virtual ~KernelRunner() = default;
    virtual const char* framework() const = 0;
    // Buffers stay on the device between launches; the host buffers must outlive the launch.
    virtual std::unique_ptr<PreparedLaunch> prepare(const std::string& kernel, const std::vector<Bytes*>& buffers,
                                                    const std::vector<std::uint32_t>& values, std::uint32_t width,
                                                    std::uint32_t height) = 0;

    void run(const std::string& kernel, const std::vector<Bytes*>& buffers, const std::vector<std::uint32_t>& values,
             std::uint32_t width, std::uint32_t height) {
        auto launch = prepare(kernel, buffers, values, width, height);
        launch->launchAndWait();
        launch->readBack();
    }
};

// The line the Windows host puts before the OpenCL text, and its build options.
constexpr const char* kOpenCLDefineLine = "#define GF_OPENCL_SUPPORTS_16F 1\n";
constexpr const char* kOpenCLBuildOptions = "-cl-single-precision-constant -cl-fast-relaxed-math";

// withDefineLine false builds the text alone (no 16-bit support). Throws on failure.
std::unique_ptr<KernelRunner> makeOpenCLRunner(const char* text, bool withDefineLine = true);
std::unique_ptr<KernelRunner> makeMetalRunner(const char* text);

#endif
