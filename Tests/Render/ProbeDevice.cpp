/*
 * Builds the two probe kernels on a GPU device and keeps zero-filled float buffers that tests fill
 * through the kernels and read back. The device is OpenCL when QV_TARGET_WINDOWS is set and Metal
 * otherwise. The constructor takes the first device, compiles the embedded kernel source, names
 * both KernelList entries with nameEntries and creates one kernel or pipeline per entry. The
 * framework handles sit in void* fields, so info() can pass them on in the form a host uses.
 * buffer() records each buffer with its float count in buffers_; read() looks buffers up there,
 * and the destructor releases them after finish() has drained the queue.
 */
#include "ProbeDevice.h"

#include <cstring>
#include <stdexcept>
#include <string>

#if QV_TARGET_WINDOWS
// Has to come before <CL/cl.h>, which reads it to decide which API version to declare; at 1.2,
// clCreateCommandQueue is declared without a deprecation mark.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include "Dispatch_Probe_OpenCL.h"
#else
#include <Foundation/Foundation.hpp>
#include <Metal/Metal.hpp>

#include "Dispatch_Probe_Metal.h"
#endif

namespace {

// Copies the names index for index. strncpy stops one byte short of the field, and that last byte
// keeps the zero from the list's value-initialization, so a name that is too long is cut but still
// terminated.
void nameEntries(KernelList& list) {
    for (int i = 0; i < 2; ++i) std::strncpy(list.entries[i].name, kernelNames[i], sizeof(list.entries[i].name) - 1);
}

#if QV_TARGET_WINDOWS
// Any status other than CL_SUCCESS becomes a runtime_error that names the call and the number,
// e.g. "clBuildProgram: OpenCL status -11".
void check(cl_int status, const char* what) {
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(what) + ": OpenCL status " + std::to_string(status));
}
#endif

}  // namespace

#if QV_TARGET_WINDOWS

// Uses the first platform and its first device of any type; every call goes through check, so the
// first failure throws.
ProbeDevice::ProbeDevice() {
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    check(clGetPlatformIDs(1, &platform, nullptr), "clGetPlatformIDs");
    check(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr), "clGetDeviceIDs");
    cl_int status = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
    check(status, "clCreateContext");
    // Properties of 0 give an in-order queue, and read() relies on that order.
    cl_command_queue queue = clCreateCommandQueue(context, device, 0, &status);
    check(status, "clCreateCommandQueue");
    const char* source = kDispatch_Probe_OpenCLString;
    cl_program program = clCreateProgramWithSource(context, 1, &source, nullptr, &status);
    check(status, "clCreateProgramWithSource");
    check(clBuildProgram(program, 1, &device, "", nullptr, nullptr), "clBuildProgram");
    nameEntries(list_);
    // clCreateKernel finds each kernel by the name nameEntries has just written, so the names have
    // to be in place before this loop.
    for (KernelEntry& entry : list_.entries) {
        entry.kernel = clCreateKernel(program, entry.name, &status);
        check(status, "clCreateKernel");
    }
    device_ = device;
    context_ = context;
    queue_ = queue;
    program_ = program;
}

// finish() runs first so that no queued pass still uses a kernel or buffer. The kernels, buffers
// and program are then released before the queue and the context they belong to.
ProbeDevice::~ProbeDevice() {
    finish();
    for (KernelEntry& entry : list_.entries) {
        if (entry.kernel) clReleaseKernel(static_cast<cl_kernel>(entry.kernel));
    }
    for (auto& [memory, floats] : buffers_) clReleaseMemObject(static_cast<cl_mem>(memory));
    clReleaseProgram(static_cast<cl_program>(program_));
    clReleaseCommandQueue(static_cast<cl_command_queue>(queue_));
    clReleaseContext(static_cast<cl_context>(context_));
}

GPUType ProbeDevice::type() const { return GPUType::OpenCL; }
PF_GPU_Framework ProbeDevice::framework() const { return PF_GPU_Framework_OPENCL; }

// A host vector of zeros is copied into the new buffer (CL_MEM_COPY_HOST_PTR), so the buffer
// starts at zero and the vector can go out of scope on return; 480 floats take 1920 bytes.
void* ProbeDevice::buffer(size_t floats) {
    cl_int status = CL_SUCCESS;
    const std::vector<float> zeros(floats, 0.0f);
    cl_mem memory = clCreateBuffer(static_cast<cl_context>(context_), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                   floats * sizeof(float), const_cast<float*>(zeros.data()), &status);
    check(status, "clCreateBuffer");
    // Records the handle with its float count, so read() knows how much to copy and the destructor
    // can release it.
    buffers_.emplace_back(memory, floats);
    return memory;
}

void ProbeDevice::finish() { clFinish(static_cast<cl_command_queue>(queue_)); }

// Only buffers made by this device are found; any other handle throws logic_error. CL_TRUE makes
// the read blocking, and on the in-order queue it runs after every command queued earlier, so no
// separate finish() is needed.
std::vector<float> ProbeDevice::read(void* buffer) {
    for (auto& [memory, floats] : buffers_) {
        if (memory != buffer) continue;
        std::vector<float> values(floats);
        check(clEnqueueReadBuffer(static_cast<cl_command_queue>(queue_), static_cast<cl_mem>(memory), CL_TRUE, 0,
                                  floats * sizeof(float), values.data(), 0, nullptr, nullptr),
              "clEnqueueReadBuffer");
        return values;
    }
    throw std::logic_error("not a buffer of this device");
}

#else

// Takes the system default device and throws if there is none; context_ stays null on this path.
ProbeDevice::ProbeDevice() {
    MTL::Device* device = MTL::CreateSystemDefaultDevice();
    if (!device) throw std::runtime_error("no Metal device");
    device_ = device;
    queue_ = device->newCommandQueue();
    // The pool collects the autoreleased NS::String objects made while compiling; it is released
    // only after the loop.
    NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
    NS::Error* error = nullptr;
    MTL::Library* library =
        device->newLibrary(NS::String::string(kDispatch_Probe_MetalString, NS::UTF8StringEncoding), nullptr, &error);
    if (!library) throw std::runtime_error("the probe kernels do not compile for Metal");
    nameEntries(list_);
    for (KernelEntry& entry : list_.entries) {
        // newFunction returns an owned function, which is released once its pipeline exists. The
        // pipeline state belongs to entry.kernel until the destructor releases it.
        MTL::Function* function = library->newFunction(NS::String::string(entry.name, NS::UTF8StringEncoding));
        entry.kernel = device->newComputePipelineState(function, &error);
        if (function) function->release();
        if (!entry.kernel) throw std::runtime_error("no pipeline for a probe kernel");
    }
    pool->release();
    // The library is kept only so the destructor can release it.
    program_ = library;
}

// Releases the pipelines, buffers, library and queue before the device that created them all.
ProbeDevice::~ProbeDevice() {
    finish();
    for (KernelEntry& entry : list_.entries) {
        if (entry.kernel) static_cast<MTL::ComputePipelineState*>(entry.kernel)->release();
    }
    for (auto& [memory, floats] : buffers_) static_cast<MTL::Buffer*>(memory)->release();
    static_cast<MTL::Library*>(program_)->release();
    static_cast<MTL::CommandQueue*>(queue_)->release();
    static_cast<MTL::Device*>(device_)->release();
}

GPUType ProbeDevice::type() const { return GPUType::Metal; }
PF_GPU_Framework ProbeDevice::framework() const { return PF_GPU_Framework_METAL; }

void* ProbeDevice::buffer(size_t floats) {
    // Resource options of 0 mean shared storage, so contents() is memory the CPU can zero here and
    // copy from in read().
    MTL::Buffer* memory = static_cast<MTL::Device*>(device_)->newBuffer(floats * sizeof(float), 0);
    if (!memory) throw std::runtime_error("no Metal buffer");
    std::memset(memory->contents(), 0, floats * sizeof(float));
    buffers_.emplace_back(memory, floats);
    return memory;
}

// The queue runs its command buffers in order: an empty one committed last has run when all of them have.
void ProbeDevice::finish() {
    // commandBuffer() returns an autoreleased object; the pool lets it go once the wait is over.
    NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
    MTL::CommandBuffer* marker = static_cast<MTL::CommandQueue*>(queue_)->commandBuffer();
    marker->commit();
    marker->waitUntilCompleted();
    pool->release();
}

// contents() is the buffer's memory itself, so the queue is drained first, and then a copy of the
// floats is returned.
std::vector<float> ProbeDevice::read(void* buffer) {
    finish();
    for (auto& [memory, floats] : buffers_) {
        if (memory != buffer) continue;
        const auto* contents = static_cast<const float*>(static_cast<MTL::Buffer*>(memory)->contents());
        return std::vector<float>(contents, contents + floats);
    }
    throw std::logic_error("not a buffer of this device");
}

#endif

// Shared by both frameworks: on Metal the context is null, and compatibleB is always set to true.
PF_GPUDeviceInfo ProbeDevice::info() const {
    PF_GPUDeviceInfo info{};
    info.device_framework = framework();
    info.compatibleB = true;
    info.devicePV = device_;
    info.contextPV = context_;
    info.command_queuePV = queue_;
    return info;
}
