/*
 * Each request looks up the provider of the selected framework. It checks that the framework is
 * usable and the device index is in range before answering device queries or making worlds in the
 * shared GPUWorlds.
 */
#include "GPUDevices.h"

namespace host {

GPUDevices::GPUDevices() {
    providers_.push_back(makeOpenCLProvider());
    providers_.push_back(makeMetalProvider());
    providers_.push_back(makeCudaProvider());
}

FrameworkProvider* GPUDevices::provider(PF_GPU_Framework framework) const {
    for (const auto& provider : providers_) {
        // Returns the first provider whose framework matches, so the order of construction only
        // shows in providers().
        if (provider->framework() == framework) return provider.get();
    }
    return nullptr;
}

std::string GPUDevices::unavailableReason() const {
    FrameworkProvider* inUse = provider(framework_);
    // A framework with no provider gets a reason written by the host, so its text is never empty.
    return inUse ? inUse->unavailableReason() : "this host has no provider for GPU framework " + std::to_string(framework_);
}

PF_Err GPUDevices::deviceCount(A_u_long* count) const {
    if (!count) return PF_Err_BAD_CALLBACK_PARAM;
    *count = 0;
    FrameworkProvider* inUse = provider(framework_);
    // The count is zeroed before the checks, so a failing call still leaves it defined; an
    // unusable framework is an error, not a count of 0.
    if (!inUse || !inUse->unavailableReason().empty()) return A_Err_GENERIC;
    *count = inUse->deviceCount();
    return PF_Err_NONE;
}

PF_Err GPUDevices::usableDevice(A_u_long device, FrameworkProvider** found) const {
    FrameworkProvider* inUse = provider(framework_);
    if (!inUse || !inUse->unavailableReason().empty()) return A_Err_GENERIC;
    // Device indices start at 0: with 2 devices, index 2 gives PF_Err_INVALID_INDEX.
    if (device >= inUse->deviceCount()) return PF_Err_INVALID_INDEX;
    *found = inUse;
    return PF_Err_NONE;
}

PF_Err GPUDevices::deviceInfo(A_u_long device, PF_GPUDeviceInfo* info) const {
    if (!info) return PF_Err_BAD_CALLBACK_PARAM;
    FrameworkProvider* inUse = nullptr;
    if (const PF_Err err = usableDevice(device, &inUse)) return err;
    *info = PF_GPUDeviceInfo{};
    // The record was zeroed first, so any field a provider's describe() does not set stays zero;
    // the framework and compatibility are the host's own.
    info->device_framework = inUse->framework();
    info->compatibleB = true;
    inUse->describe(device, *info);
    return PF_Err_NONE;
}

PF_Err GPUDevices::createWorld(A_u_long device, A_long width, A_long height, PF_RationalScale pixelAspectRatio,
                               PF_PixelFormat format, bool clear, PF_EffectWorld** world, A_long rowBytes) {
    // The out pointer is cleared before validation, so every failure leaves it null.
    if (world) *world = nullptr;
    FrameworkProvider* inUse = nullptr;
    if (const PF_Err err = usableDevice(device, &inUse)) return err;
    return worlds_.create(*inUse, device, width, height, pixelAspectRatio, format, clear, world, rowBytes);
}

PF_Err GPUDevices::createWorldFrom(A_u_long device, PF_RationalScale pixelAspectRatio, PF_PixelFormat format,
                                   const PixelRows& pixels, bool lend, PF_EffectWorld** world, A_long rowBytes) {
    if (world) *world = nullptr;
    FrameworkProvider* inUse = nullptr;
    if (const PF_Err err = usableDevice(device, &inUse)) return err;
    return worlds_.createFrom(*inUse, device, pixelAspectRatio, format, pixels, lend, world, rowBytes);
}

}  // namespace host
