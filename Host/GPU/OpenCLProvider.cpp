// OpenCL on this machine's first OpenCL device (PoCL): one context and one in-order command queue, created on
// first use and released when the host ends. On a device that shares the host's memory (as PoCL's CPU device
// does) a world's buffer lies in host memory the host maps in place, and the host can lend it memory of its own.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "FrameworkProvider.h"
#include "HostPages.h"

namespace host {
namespace {

// Allocation and resource failures become out of memory; every other failing status becomes a
// generic error.
PF_Err hostError(cl_int status) {
    switch (status) {
        case CL_SUCCESS:
            return PF_Err_NONE;
        case CL_MEM_OBJECT_ALLOCATION_FAILURE:
        case CL_OUT_OF_RESOURCES:
        case CL_OUT_OF_HOST_MEMORY:
        case CL_INVALID_BUFFER_SIZE:
            return PF_Err_OUT_OF_MEMORY;
        default:
            return A_Err_GENERIC;
    }
}

// A buffer's host memory goes back when OpenCL has done with the buffer, which may be after its last release.
void CL_CALLBACK giveBackPages(cl_mem, void* block) { HostPages::giveBack(static_cast<HostPages::Block*>(block)); }

// Every query runs start(), which opens the platform, device, context and queue once; a failed
// step leaves its reason and no queue. allocate, write, read, map and wrap do not call start, so a
// query must have run first.
class OpenCLProvider final : public FrameworkProvider {
public:
    OpenCLProvider() {
        // PoCL reads this when its platform is first touched: it moves the work-item loop inside the kernels'
        // own loops, which lets the compiler vectorise them. An explicit setting in the environment is kept.
        setenv("POCL_FORCE_PARALLEL_OUTER_LOOP", "1", 0);
    }
    // clFinish waits for the queued work, so no command still uses the queue when it is released.
    ~OpenCLProvider() override {
        if (queue_) {
            clFinish(queue_);
            clReleaseCommandQueue(queue_);
        }
        if (context_) clReleaseContext(context_);
    }

    PF_GPU_Framework framework() const override { return PF_GPU_Framework_OPENCL; }
    const char* name() const override { return "OpenCL"; }

    // Empty when the device opened; otherwise it names the step that failed and its status.
    std::string unavailableReason() override {
        start();
        return reason_;
    }
    A_u_long deviceCount() override {
        start();
        return queue_ ? 1 : 0;
    }
    std::string deviceName(A_u_long) override {
        start();
        return deviceName_;
    }
    void describe(A_u_long, PF_GPUDeviceInfo& info) override {
        start();
        info.platformPV = platform_;
        info.devicePV = device_;
        info.contextPV = context_;
        info.command_queuePV = queue_;
    }

    PF_Err allocate(A_u_long, size_t bytes, bool clear, void** memory) override {
        // On a device that shares host memory, the buffer lies in pool pages of its own; elsewhere
        // the device allocates it.
        if (sharesHostMemory_) return allocateInHostMemory(bytes, clear, memory);
        cl_int status = CL_SUCCESS;
        cl_mem buffer = clCreateBuffer(context_, CL_MEM_READ_WRITE, bytes, nullptr, &status);
        if (status != CL_SUCCESS) return hostError(status);
        // The fill repeats a 4-byte float zero, so OpenCL requires bytes to be a multiple of 4.
        // The call waits for the fill, and on failure it releases the buffer before returning the
        // error.
        if (clear) {
            const cl_float zero = 0.0f;
            status = clEnqueueFillBuffer(queue_, buffer, &zero, sizeof(zero), 0, bytes, 0, nullptr, nullptr);
            if (status == CL_SUCCESS) status = clFinish(queue_);
            if (status != CL_SUCCESS) {
                clReleaseMemObject(buffer);
                return hostError(status);
            }
        }
        *memory = buffer;
        return PF_Err_NONE;
    }
    void release(void* memory) override { clReleaseMemObject(static_cast<cl_mem>(memory)); }

    PF_Err write(A_u_long, void* memory, const void* source, size_t bytes) override {
        // This is a blocking write on the in-order queue: it returns once the work queued before
        // it and the copy itself have run.
        return hostError(
            clEnqueueWriteBuffer(queue_, static_cast<cl_mem>(memory), CL_TRUE, 0, bytes, source, 0, nullptr, nullptr));
    }
    PF_Err read(A_u_long, void* memory, void* destination, size_t bytes) override {
        return hostError(clEnqueueReadBuffer(queue_, static_cast<cl_mem>(memory), CL_TRUE, 0, bytes, destination, 0,
                                             nullptr, nullptr));
    }

    // The map blocks, so the pointer is usable on return. Mapping for writing invalidates the
    // region, so its old contents are not read back and must not be relied on.
    PF_Err map(A_u_long, void* memory, size_t bytes, bool forWriting, void** host) override {
        cl_int status = CL_SUCCESS;
        *host = clEnqueueMapBuffer(queue_, static_cast<cl_mem>(memory), CL_TRUE,
                                   forWriting ? CL_MAP_WRITE_INVALIDATE_REGION : CL_MAP_READ, 0, bytes, 0, nullptr,
                                   nullptr, &status);
        return hostError(status);
    }
    // An unmap after writing waits for its event, so the written data is in the buffer before the
    // host goes on; an unmap after reading is only queued.
    PF_Err unmap(A_u_long, void* memory, void* host, size_t, bool written) override {
        cl_event unmapped = nullptr;
        cl_int status = clEnqueueUnmapMemObject(queue_, static_cast<cl_mem>(memory), host, 0, nullptr,
                                                written ? &unmapped : nullptr);
        if (unmapped) {
            if (status == CL_SUCCESS) status = clWaitForEvents(1, &unmapped);
            clReleaseEvent(unmapped);
        }
        return hostError(status);
    }
    PF_Err wrap(A_u_long, const void* host, size_t bytes, void** memory) override {
        // Only a device that shares host memory can use the lent pointer in place; elsewhere the
        // lend is refused.
        if (!sharesHostMemory_) return PF_Err_UNRECOGNIZED_PARAM_TYPE;
        cl_int status = CL_SUCCESS;
        // Read only: kernels never write the memory the host lends.
        cl_mem buffer = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, bytes, const_cast<void*>(host),
                                       &status);
        if (status != CL_SUCCESS) return hostError(status);
        *memory = buffer;
        return PF_Err_NONE;
    }

private:
    // A reused block is cleared only when asked. The block goes back to the pool from the
    // destructor callback, once OpenCL has done with the buffer, and not when release is called.
    PF_Err allocateInHostMemory(size_t bytes, bool clear, void** memory) {
        HostPages::Block* block = pages_->take(bytes, clear);
        if (!block) return PF_Err_OUT_OF_MEMORY;
        cl_int status = CL_SUCCESS;
        cl_mem buffer =
            clCreateBuffer(context_, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, bytes, block->start, &status);
        if (status == CL_SUCCESS) {
            status = clSetMemObjectDestructorCallback(buffer, giveBackPages, block);
            // Without the callback the block would never return, so the buffer is dropped at once,
            // and the block is given back below instead.
            if (status != CL_SUCCESS) clReleaseMemObject(buffer);
        }
        if (status != CL_SUCCESS) {
            // Both failure paths reach this point, so the block returns to the pool exactly once.
            HostPages::giveBack(block);
            return hostError(status);
        }
        *memory = buffer;
        return PF_Err_NONE;
    }

    void start() {
        std::call_once(started_, [this] { open(); });
    }

    void open() {
        cl_uint platforms = 0;
        cl_int status = clGetPlatformIDs(0, nullptr, &platforms);
        // Here status belongs to the count query, so a success with zero platforms reports status
        // 0.
        if (status != CL_SUCCESS || platforms == 0) {
            reason_ = "no OpenCL platform (status " + std::to_string(status) + ")";
            return;
        }
        std::vector<cl_platform_id> ids(platforms);
        clGetPlatformIDs(platforms, ids.data(), nullptr);
        // The first platform that has any device is used, together with that platform's first
        // device only.
        for (cl_platform_id id : ids) {
            if (clGetDeviceIDs(id, CL_DEVICE_TYPE_ALL, 1, &device_, nullptr) == CL_SUCCESS) {
                platform_ = id;
                break;
            }
        }
        if (!platform_) {
            reason_ = "no OpenCL device";
            return;
        }
        char name[256] = {};
        // The buffer starts zeroed and one byte is held back, so the name is always terminated; a
        // name too long for it fails the query and stays empty.
        clGetDeviceInfo(device_, CL_DEVICE_NAME, sizeof(name) - 1, name, nullptr);
        deviceName_ = name;
        cl_bool unified = CL_FALSE;
        clGetDeviceInfo(device_, CL_DEVICE_HOST_UNIFIED_MEMORY, sizeof(unified), &unified, nullptr);
        // This choice fixes how allocate and wrap work for the whole life of the provider.
        sharesHostMemory_ = unified == CL_TRUE;
        context_ = clCreateContext(nullptr, 1, &device_, nullptr, nullptr, &status);
        if (status != CL_SUCCESS) {
            reason_ = "OpenCL context not created (status " + std::to_string(status) + ")";
            return;
        }
        queue_ = clCreateCommandQueue(context_, device_, 0, &status);  // in order: no properties
        if (status != CL_SUCCESS) {
            // queue_ is kept null on failure, because deviceCount reads a null queue as no device.
            queue_ = nullptr;
            reason_ = "OpenCL command queue not created (status " + std::to_string(status) + ")";
        }
    }

    // The pool is held by a shared pointer, because blocks still inside buffers keep it alive
    // after this provider ends.
    std::shared_ptr<HostPages> pages_ = HostPages::make();
    std::once_flag started_;
    std::string reason_;
    std::string deviceName_;
    cl_platform_id platform_ = nullptr;
    cl_device_id device_ = nullptr;
    cl_context context_ = nullptr;
    cl_command_queue queue_ = nullptr;
    bool sharesHostMemory_ = false;
};

}  // namespace

// Nothing is opened here; the device opens on the first query.
std::unique_ptr<FrameworkProvider> makeOpenCLProvider() { return std::make_unique<OpenCLProvider>(); }

}  // namespace host
