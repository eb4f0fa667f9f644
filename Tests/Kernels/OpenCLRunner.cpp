/*
 * Builds an OpenCL-backed KernelRunner that picks the first platform and its first device, then
 * compiles one program from the given text, optionally prefixed with kOpenCLDefineLine. prepare
 * looks up or creates a kernel by name and wraps it in an OpenCLLaunch. That launch copies every
 * host buffer to a new device buffer and binds the arguments. Callers then use launchAndWait and
 * readBack in that order. Every OpenCL failure becomes a std::runtime_error through check.
 */
#include "KernelRunner.h"

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <cstdlib>
#include <map>
#include <cstring>
#include <stdexcept>

namespace {

// Turns any non-success status into an exception naming the call and its numeric status, so
// callers never test status codes themselves.
void check(cl_int status, const char* what) {
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(what) + " failed with OpenCL status " + std::to_string(status));
}

// Rounds up to a multiple of 16: 5 gives 16, 16 stays 16, 17 gives 32 and 0 stays 0. The cast
// comes before the add so that on a 64-bit size_t a value near the uint32 limit does not wrap.
size_t roundUp16(std::uint32_t v) {
    return (static_cast<size_t>(v) + 15) / 16 * 16;
}

class OpenCLLaunch : public PreparedLaunch {
public:
    OpenCLLaunch(cl_context context, cl_command_queue queue, cl_kernel kernel, const std::vector<Bytes*>& buffers,
                 const std::vector<std::uint32_t>& values, std::uint32_t width, std::uint32_t height)
        : queue_(queue), kernel_(kernel), hostBuffers_(buffers), width_(width), height_(height) {
        cl_uint index = 0;
        for (Bytes* host : buffers) {
            cl_int status = CL_SUCCESS;
            // CL_MEM_COPY_HOST_PTR copies the host bytes into the device buffer at creation. A
            // zero-sized Bytes makes clCreateBuffer fail, and check then throws.
            cl_mem mem = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, host->size(), host->data(), &status);
            check(status, "clCreateBuffer");
            // Device buffer i always pairs with hostBuffers_[i], which readBack relies on.
            deviceBuffers_.push_back(mem);
            // Buffers take argument slots 0..n-1 in the order given.
            check(clSetKernelArg(kernel, index++, sizeof(cl_mem), &mem), "clSetKernelArg");
        }
        // Scalar values follow the buffers as 32-bit arguments. The arguments are stored on the
        // cached cl_kernel shared by every launch of that name, so a later prepare of the same
        // name replaces them.
        for (std::uint32_t value : values) check(clSetKernelArg(kernel, index++, sizeof(value), &value), "clSetKernelArg");
    }
    ~OpenCLLaunch() override {
        for (cl_mem mem : deviceBuffers_) clReleaseMemObject(mem);
    }
    void launchAndWait() override {
        // Each global size is rounded so the 16 x 16 local size divides it, as OpenCL 1.2
        // requires. A 5 x 4 frame therefore runs 16 x 16 work-items.
        const size_t global[2] = {roundUp16(width_), roundUp16(height_)};
        const size_t local[2] = {16, 16};
        check(clEnqueueNDRangeKernel(queue_, kernel_, 2, nullptr, global, local, 0, nullptr, nullptr), "clEnqueueNDRangeKernel");
        // Blocks until the kernel finishes, so execution errors surface here and readBack sees the
        // finished results.
        check(clFinish(queue_), "clFinish");
    }
    void readBack() override {
        for (size_t i = 0; i < hostBuffers_.size(); ++i) {
            // CL_TRUE makes each read blocking, so the host bytes are filled when the call
            // returns.
            check(clEnqueueReadBuffer(queue_, deviceBuffers_[i], CL_TRUE, 0, hostBuffers_[i]->size(), hostBuffers_[i]->data(), 0,
                                      nullptr, nullptr),
                  "clEnqueueReadBuffer");
        }
    }

private:
    cl_command_queue queue_;
    cl_kernel kernel_;
    // Not owned: the caller's Bytes must outlive the launch for readBack to write into them.
    std::vector<Bytes*> hostBuffers_;
    std::vector<cl_mem> deviceBuffers_;
    std::uint32_t width_, height_;
};

class OpenCLRunner : public KernelRunner {
public:
    OpenCLRunner(const char* text, bool withDefineLine) {
        // PoCL vectorises across work-items only when told before the platform is first used.
        setenv("POCL_FORCE_PARALLEL_OUTER_LOOP", "1", 0);
        cl_platform_id platform = nullptr;
        // Only the first platform and its first device of any type are used.
        check(clGetPlatformIDs(1, &platform, nullptr), "clGetPlatformIDs");
        check(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device_, nullptr), "clGetDeviceIDs");
        cl_int status = CL_SUCCESS;
        context_ = clCreateContext(nullptr, 1, &device_, nullptr, nullptr, &status);
        check(status, "clCreateContext");
        queue_ = clCreateCommandQueue(context_, device_, 0, &status);
        check(status, "clCreateCommandQueue");

        const char* sources[2] = {kOpenCLDefineLine, text};
        const size_t lengths[2] = {std::strlen(kOpenCLDefineLine), std::strlen(text)};
        // The define line goes in as a separate source string ahead of the text, so the kernel
        // text needs no copy.
        program_ = withDefineLine ? clCreateProgramWithSource(context_, 2, sources, lengths, &status)
                                  : clCreateProgramWithSource(context_, 1, sources + 1, lengths + 1, &status);
        check(status, "clCreateProgramWithSource");
        // On a failed build, the log is fetched in two calls (size, then contents) and becomes the
        // exception message.
        if (clBuildProgram(program_, 1, &device_, kOpenCLBuildOptions, nullptr, nullptr) != CL_SUCCESS) {
            size_t size = 0;
            clGetProgramBuildInfo(program_, device_, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
            std::string log(size, '\0');
            clGetProgramBuildInfo(program_, device_, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
            throw std::runtime_error("OpenCL build failed:\n" + log);
        }
    }
    ~OpenCLRunner() override {
        // Kernels are released before the program they were created from.
        for (auto& entry : kernels_) clReleaseKernel(entry.second);
        clReleaseProgram(program_);
        clReleaseCommandQueue(queue_);
        clReleaseContext(context_);
    }
    const char* framework() const override { return "OpenCL"; }
    std::unique_ptr<PreparedLaunch> prepare(const std::string& name, const std::vector<Bytes*>& buffers,
                                            const std::vector<std::uint32_t>& values, std::uint32_t width,
                                            std::uint32_t height) override {
        // operator[] inserts a null handle for a new name. A failed clCreateKernel leaves it null,
        // so the next prepare of that name tries again.
        cl_kernel& kernel = kernels_[name];
        if (!kernel) {
            cl_int status = CL_SUCCESS;
            kernel = clCreateKernel(program_, name.c_str(), &status);
            check(status, "clCreateKernel");
        }
        return std::make_unique<OpenCLLaunch>(context_, queue_, kernel, buffers, values, width, height);
    }

private:
    cl_device_id device_ = nullptr;
    cl_context context_ = nullptr;
    cl_command_queue queue_ = nullptr;
    cl_program program_ = nullptr;
    std::map<std::string, cl_kernel> kernels_;
};

}  // namespace

std::unique_ptr<KernelRunner> makeOpenCLRunner(const char* text, bool withDefineLine) {
    return std::make_unique<OpenCLRunner>(text, withDefineLine);
}
