// A GPU device of the form's framework, OpenCL on PoCL for the Windows form and the Metal stand-in for the macOS
// form, with the dispatch probe kernels built into a KernelList in place of the effect's kernels, and device
// buffers that a test hands the effect as GPU worlds and reads back.
#pragma once

#include <cstddef>
#include <vector>

#include "AE_EffectSuites.h"
#include "Kernel_Data.h"

class ProbeDevice {
public:
    ProbeDevice();
    ~ProbeDevice();
    ProbeDevice(const ProbeDevice&) = delete;
    ProbeDevice& operator=(const ProbeDevice&) = delete;

    GPUType type() const;
    PF_GPU_Framework framework() const;
    // The probe kernels, entry 0 standing for MainKernel and entry 1 for ResizeKernel.
    KernelList& kernels() { return list_; }
    // The device's objects as a host describes them (the context is null for Metal).
    PF_GPUDeviceInfo info() const;

    // A zeroed buffer of `floats` floats, released with the device.
    void* buffer(size_t floats);
    // Waits until every pass queued so far has run.
    void finish();
    // The buffer's floats once every pass queued so far has run.
    std::vector<float> read(void* buffer);

private:
    KernelList list_{};
    void* device_ = nullptr;
    void* context_ = nullptr;
    void* queue_ = nullptr;
    void* program_ = nullptr;
    std::vector<std::pair<void*, size_t>> buffers_;
};
