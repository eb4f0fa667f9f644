// "PF GPU Device Suite" 1: the devices of the framework the host renders with, and GPU worlds on them. Each
// function can be made to fail through the host's faults, under the name "PF_GPUDeviceSuite1::<function>".
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

// Looks up the GPU devices of the host application current at the time of each call.
GPUDevices& gpu() { return HostApplication::current().gpu(); }
// Asks the host's faults for an error under the suite-qualified function name; PF_Err_NONE lets
// the real call go ahead.
PF_Err injected(const char* function) {
    return HostApplication::current().faults().next(std::string("PF_GPUDeviceSuite1::") + function);
}

// The PF_ProgPtr is unnamed and unused: every lookup goes through the current application alone.
PF_Err GetDeviceCount(PF_ProgPtr, A_u_long* device_count) {
    if (const PF_Err err = injected("GetDeviceCount")) return err;
    return gpu().deviceCount(device_count);
}

PF_Err GetDeviceInfo(PF_ProgPtr, A_u_long device_index, PF_GPUDeviceInfo* device_info) {
    if (const PF_Err err = injected("GetDeviceInfo")) return err;
    return gpu().deviceInfo(device_index, device_info);
}

PF_Err CreateGPUWorld(PF_ProgPtr, A_u_long device_index, A_long width, A_long height,
                      PF_RationalScale pixel_aspect_ratio, PF_Field, PF_PixelFormat pixel_format, PF_Boolean clear_pix,
                      PF_EffectWorld** world) {
    // On a fault, the world out-pointer is nulled if one was given; the other functions here leave
    // their outputs untouched on a fault.
    if (const PF_Err err = injected("CreateGPUWorld")) {
        if (world) *world = nullptr;
        return err;
    }
    // clear_pix is narrowed to a bool, and the field argument is dropped.
    return gpu().createWorld(device_index, width, height, pixel_aspect_ratio, pixel_format, clear_pix != 0, world);
}

// Dispose, data, size and device index all go to the GPU world registry, which does the lookup and
// picks the error.
PF_Err DisposeGPUWorld(PF_ProgPtr, PF_EffectWorld* world) {
    if (const PF_Err err = injected("DisposeGPUWorld")) return err;
    return gpu().worlds().dispose(world);
}

PF_Err GetGPUWorldData(PF_ProgPtr, PF_EffectWorld* world, void** pixels) {
    if (const PF_Err err = injected("GetGPUWorldData")) return err;
    return gpu().worlds().data(world, pixels);
}

PF_Err GetGPUWorldSize(PF_ProgPtr, PF_EffectWorld* world, size_t* size_in_bytes) {
    if (const PF_Err err = injected("GetGPUWorldSize")) return err;
    return gpu().worlds().size(world, size_in_bytes);
}

PF_Err GetGPUWorldDeviceIndex(PF_ProgPtr, PF_EffectWorld* world, A_u_long* device_index) {
    if (const PF_Err err = injected("GetGPUWorldDeviceIndex")) return err;
    return gpu().worlds().deviceIndex(world, device_index);
}

}  // namespace

void offerGPUDeviceSuite(SuiteTable& table) {
    // The members are listed in the order of PF_GPUDeviceSuite1's function pointers, as aggregate
    // initialisation requires.
    static const PF_GPUDeviceSuite1 suite{GetDeviceCount,  GetDeviceInfo,   CreateGPUWorld,        DisposeGPUWorld,
                                          GetGPUWorldData, GetGPUWorldSize, GetGPUWorldDeviceIndex};
    table.offer(kPFGPUDeviceSuite, kPFGPUDeviceSuiteVersion1, &suite);
}

}  // namespace host
