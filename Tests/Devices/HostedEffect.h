// One form of the plug-in loaded into the stand-in host, set up globally, with the host rendering on a chosen GPU
// framework: what a device test needs to see of the effect (its new log lines, the kernel list it keeps as a
// device's GPU data) and of the host (the device's objects, its handles).
#pragma once

#include <string>
#include <vector>

#include "Kernel_Data.h"
#include "LoadedEffect.h"

namespace qvtest {

class HostedEffect {
public:
    HostedEffect(Form form, PF_GPU_Framework framework);

    // Log lines written since global set-up, error line numbers written "N".
    std::vector<std::string> newLog() const;
    // The handle the host keeps as the device's GPU data, or null.
    PF_Handle gpuHandle(A_u_long device = 0) const { return static_cast<PF_Handle>(effect.gpuData(device)); }
    // The kernel list in the GPU data the host keeps for the device, or null when it keeps none.
    const KernelList* kernelList(A_u_long device = 0) const;
    // The device's objects as the host describes them to the effect.
    PF_GPUDeviceInfo deviceInfo() const;

    LoadedEffect fx;
    host::EffectInstance& effect;
    host::HostApplication& app;
    size_t handlesAtStart = 0;  // the handles of global set-up

private:
    size_t logStart_ = 0;
};

}  // namespace qvtest
