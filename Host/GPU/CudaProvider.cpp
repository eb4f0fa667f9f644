// CUDA through the CUDA runtime: its devices, a stream per device and device memory. On a machine without a CUDA
// device or driver the host still offers device 0 when its GPU setting names CUDA, with its frames in system
// memory: the effect sets the device up (CUDA needs nothing at set-up) and its own CUDA calls then meet the missing
// driver and report it. Any other runtime failure makes the framework unavailable, with the runtime's text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "FrameworkProvider.h"

#include <cuda_runtime_api.h>

namespace host {
namespace {

PF_Err hostError(cudaError_t status) {
    if (status == cudaSuccess) return PF_Err_NONE;
    return status == cudaErrorMemoryAllocation ? PF_Err_OUT_OF_MEMORY : A_Err_GENERIC;
}

class CudaProvider final : public FrameworkProvider {
public:
    ~CudaProvider() override {
        for (size_t device = 0; device < streams_.size(); ++device) {
            if (!streams_[device]) continue;
            cudaSetDevice(int(device));
            cudaStreamDestroy(streams_[device]);
        }
    }

    PF_GPU_Framework framework() const override { return PF_GPU_Framework_CUDA; }
    const char* name() const override { return "CUDA"; }

    std::string unavailableReason() override {
        start();
        return reason_;
    }
    A_u_long deviceCount() override {
        start();
        return withoutDevice_.empty() ? A_u_long(streams_.size()) : 1;
    }
    std::string deviceName(A_u_long device) override {
        start();
        if (!withoutDevice_.empty()) return "no CUDA device (" + withoutDevice_ + "): frames in system memory";
        cudaDeviceProp properties{};
        return cudaGetDeviceProperties(&properties, int(device)) == cudaSuccess ? properties.name : "";
    }
    // A CUDA device is its ordinal; the runtime keeps the device's primary context current, so none is given.
    void describe(A_u_long device, PF_GPUDeviceInfo& info) override {
        start();
        info.devicePV = reinterpret_cast<void*>(uintptr_t(device));
        info.command_queuePV = withoutDevice_.empty() ? streams_[device] : nullptr;
    }

    PF_Err allocate(A_u_long device, size_t bytes, bool clear, void** memory) override {
        start();
        if (!withoutDevice_.empty()) {
            *memory = clear ? std::calloc(1, bytes) : std::malloc(bytes);
            return *memory ? PF_Err_NONE : PF_Err_OUT_OF_MEMORY;
        }
        cudaError_t status = cudaSetDevice(int(device));
        void* pointer = nullptr;
        if (status == cudaSuccess) status = cudaMalloc(&pointer, bytes);
        if (status == cudaSuccess && clear) {
            status = cudaMemset(pointer, 0, bytes);
            if (status != cudaSuccess) cudaFree(pointer);
        }
        if (status == cudaSuccess) *memory = pointer;
        return hostError(status);
    }
    void release(void* memory) override {
        if (withoutDevice_.empty()) {
            cudaFree(memory);
        } else {
            std::free(memory);
        }
    }
    PF_Err write(A_u_long device, void* memory, const void* source, size_t bytes) override {
        if (!withoutDevice_.empty()) {
            std::memcpy(memory, source, bytes);
            return PF_Err_NONE;
        }
        cudaError_t status = cudaSetDevice(int(device));
        if (status == cudaSuccess) status = cudaMemcpy(memory, source, bytes, cudaMemcpyHostToDevice);
        return hostError(status);
    }
    PF_Err read(A_u_long device, void* memory, void* destination, size_t bytes) override {
        if (!withoutDevice_.empty()) {
            std::memcpy(destination, memory, bytes);
            return PF_Err_NONE;
        }
        cudaError_t status = cudaSetDevice(int(device));
        if (status == cudaSuccess) status = cudaMemcpy(destination, memory, bytes, cudaMemcpyDeviceToHost);
        return hostError(status);
    }

private:
    void start() {
        std::call_once(started_, [this] { open(); });
    }
    void open() {
        int count = 0;
        cudaError_t status = cudaGetDeviceCount(&count);
        std::vector<cudaStream_t> streams(size_t(status == cudaSuccess ? count : 0), nullptr);
        for (size_t device = 0; device < streams.size() && status == cudaSuccess; ++device) {
            status = cudaSetDevice(int(device));
            if (status == cudaSuccess) status = cudaStreamCreate(&streams[device]);
        }
        if (status == cudaErrorInsufficientDriver || status == cudaErrorNoDevice) {
            withoutDevice_ = cudaGetErrorString(status);
            return;
        }
        if (status != cudaSuccess) {
            reason_ = cudaGetErrorString(status);
            for (cudaStream_t stream : streams) {
                if (stream) cudaStreamDestroy(stream);
            }
            return;
        }
        streams_ = std::move(streams);
    }

    std::once_flag started_;
    std::string reason_;
    std::string withoutDevice_;  // the runtime's text when this machine has no CUDA device or driver
    std::vector<cudaStream_t> streams_;  // one per device, while the framework is usable
};

}  // namespace

std::unique_ptr<FrameworkProvider> makeCudaProvider() { return std::make_unique<CudaProvider>(); }

}  // namespace host
