// The After Effects GPU entry points: a device's kernels built at device set-up and released at set-down, and a
// frame rendered on the GPU from the worlds that smart render checked out.
#define QV_GPU_FAIL 512

#include <new>

#include "MachineInfo.h"
#include "Quorvalline.h"
#include "Quorvalline_AePrGPU_Functions.h"

namespace {

// Bit the host expects in the out-flags of a device set-up.
constexpr PF_OutFlags kDeviceSetupOutFlag = 0x20000;
// Bytes of one pixel of the only GPU format rendered: four 32-bit floats.
constexpr A_long kGPUPixelBytes = 16;

}  // namespace

// The effect's framework for the host's framework number.
GPUType GetGPUType(PF_GPU_Framework framework) {
    // Unknown framework numbers become -1, which isFrameworkWithName rejects and buildKernels
    // refuses under its default case.
    switch (framework) {
        case PF_GPU_Framework_OPENCL:
            return GPUType::OpenCL;
        case PF_GPU_Framework_METAL:
            return GPUType::Metal;
        case PF_GPU_Framework_CUDA:
            return GPUType::CUDA;
        default:
            return static_cast<GPUType>(-1);
    }
}

// Gets the device's handles from the host and builds this device's kernels into a KernelList
// placed inside a host handle.
PF_Err GPUDeviceSetup(PF_InData* in_data, PF_OutData* out_data, PF_GPUDeviceSetupExtra* extra) {
    AEFX_SuiteScoper<PF_HandleSuite1> handleSuite(in_data, kPFHandleSuite, kPFHandleSuiteVersion1, out_data);
    AEFX_SuiteScoper<PF_GPUDeviceSuite1> gpuSuite(in_data, kPFGPUDeviceSuite, kPFGPUDeviceSuiteVersion1, out_data);

    PF_GPUDeviceInfo device{};
    gpuSuite->GetDeviceInfo(in_data->effect_ref, extra->input->device_index, &device);
    // The flag is set before the build and is kept whether the build succeeds or fails.
    out_data->out_flags |= kDeviceSetupOutFlag;

    // The KernelList is constructed in place in the handle's block. If the allocation fails, list
    // is null, so InitializeGPU logs the error and returns QV_GPU_FAIL (512) with nothing left to
    // release.
    PF_Handle handle = handleSuite->host_new_handle(sizeof(KernelList));
    KernelList* list = handle ? new (*handle) KernelList{} : nullptr;
    const GPUType type = GetGPUType(extra->input->what_gpu);
    const PF_Err result = InitializeGPU(type, list, device.devicePV, device.contextPV);
    // Only on success does the handle become the device's gpu_data, which set-down and
    // SmartRenderGPU read back. out_flags2 is assigned, not OR-ed, so it replaces any earlier
    // flags2.
    if (result == PF_Err_NONE) {
        extra->output->gpu_data = handle;
        out_data->out_flags2 = PF_OutFlag2_SUPPORTS_GPU_RENDER_F32;
    } else if (handle) {
        // The host never sees this handle: give back what the failed build made.
        ReleaseKernels(type, list);
        handleSuite->host_dispose_handle(handle);
    }
    return result;
}

// Releases what GPUDeviceSetup stored for the device.
PF_Err GPUDeviceSetdown(PF_InData* in_data, PF_OutData* out_data, PF_GPUDeviceSetdownExtra* extra) {
    AEFX_SuiteScoper<PF_HandleSuite1> handleSuite(in_data, kPFHandleSuite, kPFHandleSuiteVersion1, out_data);
    // A device whose set-up failed stored no gpu_data, so there is nothing to release.
    if (!extra->input->gpu_data) return PF_Err_NONE;
    auto handle = static_cast<PF_Handle>(extra->input->gpu_data);
    // GPUDispose marks no device as active even when a release fails. The handle is disposed
    // regardless, and the release status is what gets returned.
    const PF_Err result = GPUDispose(GetGPUType(extra->input->what_gpu), static_cast<KernelList*>(*handle));
    handleSuite->host_dispose_handle(handle);
    return result;
}

PF_Err SmartRenderGPU(PF_InData* in_data, PF_OutData* out_data, PF_PixelFormat pixelFormat, PF_EffectWorld* input,
                      PF_EffectWorld* output, PF_SmartRenderExtra* extra, KernelData* data) {
    AEFX_SuiteScoper<PF_GPUDeviceSuite1> gpuSuite(in_data, kPFGPUDeviceSuite, kPFGPUDeviceSuiteVersion1, out_data);
    const A_u_long deviceIndex = extra->input->device_index;
    // Only 32-bit float BGRA is rendered. Any other format sets an error, and every later step
    // guarded by !err is skipped.
    PF_Err err = pixelFormat == PF_PixelFormat_GPU_BGRA128 ? PF_Err_NONE : PF_Err_UNRECOGNIZED_PARAM_TYPE;

    PF_GPUDeviceInfo device{};
    if (!err) err = gpuSuite->GetDeviceInfo(in_data->effect_ref, deviceIndex, &device);
    const PF_GPU_Framework framework = extra->input->what_gpu;
    // This check runs even when err is already set, and it returns before any GPU world is
    // created.
    if (framework != PF_GPU_Framework_OPENCL && framework != PF_GPU_Framework_METAL &&
        framework != PF_GPU_Framework_CUDA) {
        QV_LOG_ERROR("Something wrong with GPU");
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }

    PF_EffectWorld* intermediate = nullptr;
    if (!err) {
        // The intermediate world has the output's size and layout, so the resize pass can write
        // the source in the output's shape.
        err = gpuSuite->CreateGPUWorld(in_data->effect_ref, deviceIndex, output->width, output->height,
                                       output->pix_aspect_ratio, in_data->field, pixelFormat, true, &intermediate);
    }
    void* sourceData = nullptr;
    void* intermediateData = nullptr;
    void* destinationData = nullptr;
    if (!err) err = gpuSuite->GetGPUWorldData(in_data->effect_ref, input, &sourceData);
    if (!err) err = gpuSuite->GetGPUWorldData(in_data->effect_ref, intermediate, &intermediateData);
    if (!err) err = gpuSuite->GetGPUWorldData(in_data->effect_ref, output, &destinationData);

    // This is always 0 whenever rendering happens, because any other format stopped at the format
    // check.
    const A_long in16f = pixelFormat != PF_PixelFormat_GPU_BGRA128 ? 1 : 0;
    // Pitches are in pixels: rowbytes / 16, so a row of 30720 bytes gives 1920. Both pitches are
    // the output's. The main pass reads either the intermediate world or a source that
    // needsResizePass found to match the output's pitch.
    const CommonKernelParams common{output->rowbytes / kGPUPixelBytes, output->rowbytes / kGPUPixelBytes, in16f,
                                    static_cast<uint32_t>(output->width), static_cast<uint32_t>(output->height)};
    // needsResizePass compares these input sizes, pitch and origin with the output's to decide
    // whether a resize pass runs first.
    const ResizeKernelParams resize{input->rowbytes / kGPUPixelBytes,
                                    output->rowbytes / kGPUPixelBytes,
                                    in16f,
                                    static_cast<uint32_t>(input->width),
                                    static_cast<uint32_t>(input->height),
                                    static_cast<uint32_t>(output->width),
                                    static_cast<uint32_t>(output->height),
                                    data->originH,
                                    data->originV};
    if (!err) {
        // gpu_data is the handle, and dereferencing it gives the KernelList in its block. The list
        // is null if set-up stored nothing; CUDA renders without a list, while OpenCL and Metal
        // then fail.
        auto* list = extra->input->gpu_data ? *static_cast<KernelList* const*>(extra->input->gpu_data) : nullptr;
        err = GPURender(GetGPUType(framework), list, device.devicePV, device.contextPV, device.command_queuePV,
                        sourceData, intermediateData, destinationData, data, common, resize, kBlockSize);
    }
    // The intermediate frame lives for this call alone, whatever happened after it was made.
    if (intermediate) {
        // A disposal error is reported only when rendering succeeded, so the first failure is the
        // one returned.
        const PF_Err disposed = gpuSuite->DisposeGPUWorld(in_data->effect_ref, intermediate);
        if (!err) err = disposed;
    }
    return err;
}
