// One GPU framework of the host (OpenCL, Metal or CUDA): its devices as the effect interface describes them, and
// device memory for GPU worlds. A framework sets itself up on first use; when it cannot, it says why and offers
// no devices. Calls may come from several threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "AE_EffectSuites.h"

namespace host {

class FrameworkProvider {
public:
    virtual ~FrameworkProvider() = default;

    virtual PF_GPU_Framework framework() const = 0;
    virtual const char* name() const = 0;
    // Empty while the framework can be used, otherwise the reason in the framework's own words.
    virtual std::string unavailableReason() = 0;
    virtual A_u_long deviceCount() = 0;
    virtual std::string deviceName(A_u_long device) = 0;
    // The device's objects (platform, device, context, command queue) as the effect receives them.
    virtual void describe(A_u_long device, PF_GPUDeviceInfo& info) = 0;

    // Device memory of `bytes` bytes, all zero when `clear` is set; `memory` is what the effect receives as the
    // data of a GPU world (an OpenCL buffer, a CUDA device pointer).
    virtual PF_Err allocate(A_u_long device, size_t bytes, bool clear, void** memory) = 0;
    virtual void release(void* memory) = 0;
    virtual PF_Err write(A_u_long device, void* memory, const void* source, size_t bytes) = 0;
    virtual PF_Err read(A_u_long device, void* memory, void* destination, size_t bytes) = 0;

    // The memory's `bytes` in host memory, once the work queued before has run: to read them, or to write all of
    // them (what they held is lost). *host stays valid until unmap(), which puts what was written in place; both may
    // be called from any thread. By default a copy in host memory, read and written back.
    virtual PF_Err map(A_u_long device, void* memory, size_t bytes, bool forWriting, void** host);
    virtual PF_Err unmap(A_u_long device, void* memory, void* host, size_t bytes, bool written);
    // Device memory over `bytes` bytes of host memory, which the caller keeps, unchanged, until the memory is
    // released; kernels only read it. PF_Err_UNRECOGNIZED_PARAM_TYPE where the framework cannot use host memory as
    // it is (the default).
    virtual PF_Err wrap(A_u_long device, const void* host, size_t bytes, void** memory);
};

std::unique_ptr<FrameworkProvider> makeOpenCLProvider();
std::unique_ptr<FrameworkProvider> makeMetalProvider();
std::unique_ptr<FrameworkProvider> makeCudaProvider();

}  // namespace host
