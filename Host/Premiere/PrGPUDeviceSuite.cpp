// "MediaCore GPU Device Suite" 2: the devices of the framework the host renders with, and frames on them.
#include "PremiereSuites.h"

namespace host {
namespace {

// Suite name used as the prefix of every fault name in this file.
constexpr const char* kSuite = "PrSDKGPUDeviceSuite";

// Looked up through the current application on each call rather than kept.
GPUDevices& gpu() { return HostApplication::current().gpu(); }

// Any framework other than OpenCL or Metal, an unknown one included, is reported as CUDA.
PrGPUDeviceFramework premiereFramework(PF_GPU_Framework framework) {
    switch (framework) {
        case PF_GPU_Framework_OPENCL:
            return PrGPUDeviceFramework_OpenCL;
        case PF_GPU_Framework_METAL:
            return PrGPUDeviceFramework_Metal;
        default:
            return PrGPUDeviceFramework_CUDA;
    }
}

prSuiteError GetDeviceCount(uint32_t* outDeviceCount) {
    if (const prSuiteError err = injectedFault(kSuite, "GetDeviceCount")) return err;
    A_u_long count = 0;
    // The device query runs before the null check. When the pointer is set, it receives the count
    // even if the query failed, and the query's error is what returns.
    const PF_Err err = gpu().deviceCount(&count);
    if (outDeviceCount) *outDeviceCount = count;
    return outDeviceCount ? suiteErrorOf(err) : suiteError_InvalidParms;
}

prSuiteError GetDeviceInfo(uint32_t, uint32_t inDeviceIndex, PrGPUDeviceInfo* outDeviceInfo) {
    if (const prSuiteError err = injectedFault(kSuite, "GetDeviceInfo")) return err;
    if (!outDeviceInfo) return suiteError_InvalidParms;
    PF_GPUDeviceInfo device{};
    // *outDeviceInfo is overwritten only after a successful query, and the last field of the
    // copied record is set to 0.
    if (const PF_Err err = gpu().deviceInfo(inDeviceIndex, &device)) return suiteErrorOf(err);
    *outDeviceInfo = PrGPUDeviceInfo{premiereFramework(device.device_framework), device.platformPV, device.devicePV,
                                     device.contextPV, device.command_queuePV, 0};
    return suiteError_NoError;
}

prSuiteError CreateGPUPPix(uint32_t inDeviceIndex, PrPixelFormat inPixelFormat, int32_t inWidth, int32_t inHeight,
                           uint32_t inPARNumerator, uint32_t inPARDenominator, prFieldType inFieldType,
                           PPixHand* outPPixHand) {
    // A faulted call still clears the handle, matching what create does on its own failures.
    if (const prSuiteError err = injectedFault(kSuite, "CreateGPUPPix")) {
        if (outPPixHand) *outPPixHand = nullptr;
        return err;
    }
    // No row stride is passed, so frames are made with packed rows.
    return premiere().frames().create(inDeviceIndex, inPixelFormat, inWidth, inHeight, inPARNumerator,
                                      inPARDenominator, inFieldType, outPPixHand);
}

// Answers a question about a frame's world.
template <typename Answer>
prSuiteError ask(const char* function, PPixHand handle, bool hasDestination, Answer answer) {
    if (const prSuiteError err = injectedFault(kSuite, function)) return err;
    const PPix* frame = premiere().frames().find(handle);
    // The fault is checked first, then a missing frame or a null destination, so a fault is
    // reported even for a bad handle.
    if (!frame || !hasDestination) return suiteError_InvalidParms;
    // The lambda reports through the world's PF_Err, which suiteErrorOf translates.
    return suiteErrorOf(answer(gpu().worlds(), frame->world));
}

prSuiteError GetGPUPPixData(PPixHand handle, void** outData) {
    // outData converts to bool for hasDestination, and the lambda then writes through it.
    return ask("GetGPUPPixData", handle, outData,
               [&](GPUWorlds& worlds, PF_EffectWorld* world) { return worlds.data(world, outData); });
}

prSuiteError GetGPUPPixDeviceIndex(PPixHand handle, uint32_t* outDeviceIndex) {
    return ask("GetGPUPPixDeviceIndex", handle, outDeviceIndex,
               [&](GPUWorlds& worlds, PF_EffectWorld* world) { return worlds.deviceIndex(world, outDeviceIndex); });
}

prSuiteError GetGPUPPixSize(PPixHand handle, size_t* outSize) {
    return ask("GetGPUPPixSize", handle, outSize,
               [&](GPUWorlds& worlds, PF_EffectWorld* world) { return worlds.size(world, outSize); });
}

}  // namespace

void offerPrGPUDeviceSuite(SuiteTable& table) {
    // Member order must follow the suite struct's field order, since the record is
    // aggregate-initialised.
    static const PrSDKGPUDeviceSuite suite{GetDeviceCount, GetDeviceInfo,         CreateGPUPPix,
                                           GetGPUPPixData, GetGPUPPixDeviceIndex, GetGPUPPixSize};
    table.offer(kPrSDKGPUDeviceSuite, kPrSDKGPUDeviceSuiteVersion, &suite);
}

}  // namespace host
