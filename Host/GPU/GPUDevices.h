// The host's GPU: a provider for each framework it supports, the framework it renders with (its GPU
// acceleration setting), and the GPU worlds it has handed out. Device indices count the devices of the
// framework in use.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "FrameworkProvider.h"
#include "GPUWorlds.h"

namespace host {

class GPUDevices {
public:
    GPUDevices();
    GPUDevices(const GPUDevices&) = delete;
    GPUDevices& operator=(const GPUDevices&) = delete;

    // OpenCL unless changed.
    void useFramework(PF_GPU_Framework framework) { framework_ = framework; }
    PF_GPU_Framework framework() const { return framework_; }
    // The provider of a framework, or null when this host has none for it.
    FrameworkProvider* provider(PF_GPU_Framework framework) const;
    const std::vector<std::unique_ptr<FrameworkProvider>>& providers() const { return providers_; }
    // Why the framework in use offers no devices ("" when it does).
    std::string unavailableReason() const;

    PF_Err deviceCount(A_u_long* count) const;
    PF_Err deviceInfo(A_u_long device, PF_GPUDeviceInfo* info) const;
    PF_Err createWorld(A_u_long device, A_long width, A_long height, PF_RationalScale pixelAspectRatio,
                       PF_PixelFormat format, bool clear, PF_EffectWorld** world, A_long rowBytes = 0);
    // A world holding the pixels, on their own memory when lent and possible (GPUWorlds::createFrom).
    PF_Err createWorldFrom(A_u_long device, PF_RationalScale pixelAspectRatio, PF_PixelFormat format,
                           const PixelRows& pixels, bool lend, PF_EffectWorld** world, A_long rowBytes = 0);
    GPUWorlds& worlds() { return worlds_; }

private:
    // The provider of the framework in use and the validity of `device` on it.
    PF_Err usableDevice(A_u_long device, FrameworkProvider** provider) const;

    std::vector<std::unique_ptr<FrameworkProvider>> providers_;
    std::atomic<PF_GPU_Framework> framework_{PF_GPU_Framework_OPENCL};
    GPUWorlds worlds_;  // after the providers: the worlds give their memory back before the providers end
};

}  // namespace host
