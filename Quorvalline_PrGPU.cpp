// The Premiere Pro GPU filter.
#define QV_GPU_FAIL (static_cast<A_long>(0x80000000u))

#include "Quorvalline_PrGPU.h"

#include "MachineInfo.h"
#include "Quorvalline.h"
#include "Quorvalline_AePrGPU_Functions.h"
#include "Quorvalline_KernelControls.h"

namespace {

// A parameter's value as the control's conversion takes it: sliders as 64-bit floats, checkboxes as their boolean
// byte, angles in degrees as 32-bit floats.
double hostValue(const PrParam& param, param::Conversion conversion) {
    // The host fills only the member that matches the parameter's type, so the control's
    // conversion picks which member is read before storeControl takes the value.
    switch (conversion) {
        case param::Conversion::Divided:
            return param.mFloat64;
        case param::Conversion::Checked:
            return param.mBool;
        case param::Conversion::Radians:
            return param.mFloat32;
    }
    // Reached only for a conversion value outside the three cases, which yields 0.
    return 0.0;
}

}  // namespace

// Any framework other than CUDA, OpenCL or Metal becomes -1 cast to GPUType, and the kernel calls
// receive that value unchanged.
GPUType GetGPUType(PrGPUDeviceFramework framework) {
    switch (framework) {
        case PrGPUDeviceFramework_CUDA:
            return GPUType::CUDA;
        case PrGPUDeviceFramework_OpenCL:
            return GPUType::OpenCL;
        case PrGPUDeviceFramework_Metal:
            return GPUType::Metal;
        default:
            return static_cast<GPUType>(-1);
    }
}

// Kernels are disposed for the same framework they were built for in Initialize; the time suite is
// released only when Initialize acquired it.
GPUQuorvalline::~GPUQuorvalline() {
    GPUDispose(GetGPUType(mDeviceInfo.outDeviceFramework), &kernelList);
    if (timeSuite) mSuites->utilFuncs->ReleaseSuite(kPrSDKTimeSuite, kPrSDKTimeSuiteVersion);
}

// Base initialisation runs first; if it fails, its error is returned as is and nothing else is
// acquired.
prSuiteError GPUQuorvalline::Initialize(PrGPUFilterInstance* ioInstanceData) {
    if (const prSuiteError err = PrGPUFilterBase::Initialize(ioInstanceData)) return err;
    const void* suite = nullptr;
    // A failed acquisition and a null suite both fail initialisation, so timeSuite is set whenever
    // kernel set-up is reached.
    if (mSuites->utilFuncs->AcquireSuite(kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, &suite) != kSPNoError || !suite) {
        return suiteError_Fail;
    }
    timeSuite = static_cast<const PrSDKTimeSuite*>(suite);
    // Kernels are built for this instance's device and context, and that result becomes the result
    // of Initialize.
    return InitializeGPU(GetGPUType(mDeviceInfo.outDeviceFramework), &kernelList, mDeviceInfo.outDeviceHandle,
                         mDeviceInfo.outContextHandle);
}

prSuiteError GPUQuorvalline::Render(const PrGPUFilterRenderParams* inRenderParams, const PPixHand* inFrames,
                                    size_t inFrameCount, PPixHand* outFrame) {
    // Only the first input frame is ever read; without it there is nothing to render.
    if (!inFrames || inFrameCount < 1 || !inFrames[0]) {
        QV_LOG_ERROR("Source buffer is not available.");
        return QV_GPU_FAIL;
    }
    // Each suite call below runs only while err is still clear, so the first failure is the one
    // returned.
    prSuiteError err = suiteError_NoError;
    const GPUType type = GetGPUType(mDeviceInfo.outDeviceFramework);

    PrTime ticks = 0;
    err = timeSuite->GetTicksPerSecond(&ticks);

    KernelData kd{};
    const PrTime clipTime = inRenderParams->inClipTime;
    // The clip time in seconds: for example, a clipTime of 508032000000 with 254016000000 ticks
    // per second gives 2.0.
    kd.comp_time = static_cast<float>(clipTime) / static_cast<float>(ticks);
    // Each kernel control's parameter is read at the clip time, taken through hostValue by its
    // conversion, and stored into kd.
    for (const param::KernelControl& control : param::kKernelControls) {
        const PrParam value = GetParam(param::getID(control.control, parameters), clipTime);
        param::storeControl(control, hostValue(value, control.conversion), kd);
    }

    PrPixelFormat fmt = PrPixelFormat_Invalid;
    if (!err) err = mPPixSuite->GetPixelFormat(*outFrame, &fmt);

    const int16_t w = static_cast<int16_t>(inRenderParams->inRenderWidth);
    const int16_t h = static_cast<int16_t>(inRenderParams->inRenderHeight);

    uint32_t deviceIndex = 0;
    uint32_t parNumerator = 0;
    uint32_t parDenominator = 0;
    prFieldType fieldType = prFieldsNone;
    if (!err) err = mGPUDeviceSuite->GetGPUPPixDeviceIndex(inFrames[0], &deviceIndex);
    if (!err) err = mPPixSuite->GetPixelAspectRatio(inFrames[0], &parNumerator, &parDenominator);
    if (!err) err = mPPix2Suite->GetFieldOrder(inFrames[0], &fieldType);
    const int32_t bpp = GPUBytesPerPixel(fmt);

    if (!err) {
        // The output frame is made on the source's device, at render size, with the source's
        // aspect ratio and field order.
        err = mGPUDeviceSuite->CreateGPUPPix(deviceIndex, fmt, w, h, parNumerator, parDenominator, fieldType,
                                             outFrame);
    }
    if (!*outFrame) {
        QV_LOG_ERROR("Destination buffer is not available.");
        return QV_GPU_FAIL;
    }

    int32_t dstRB = 0;
    if (!err) err = mPPixSuite->GetRowBytes(*outFrame, &dstRB);

    PPixHand tmp = nullptr;
    if (!err) {
        // The intermediate frame has the output's format and size, and GPURender receives it
        // between the source and the destination.
        err = mGPUDeviceSuite->CreateGPUPPix(deviceIndex, fmt, w, h, parNumerator, parDenominator, fieldType, &tmp);
    }
    if (!tmp) {
        QV_LOG_ERROR("Cannot allocate Intermediate buffer");
        return QV_GPU_FAIL;
    }

    void* source = nullptr;
    void* intermediate = nullptr;
    void* destination = nullptr;
    if (!err) err = mGPUDeviceSuite->GetGPUPPixData(inFrames[0], &source);
    if (!err) err = mGPUDeviceSuite->GetGPUPPixData(tmp, &intermediate);
    if (!err) err = mGPUDeviceSuite->GetGPUPPixData(*outFrame, &destination);

    prRect bounds{};
    if (!err) err = mPPixSuite->GetBounds(inFrames[0], &bounds);
    // The source size comes from its bounds and may differ from the render size.
    const int32_t inW = bounds.right - bounds.left;
    const int32_t inH = bounds.bottom - bounds.top;
    int32_t srcRB = 0;
    if (!err) err = mPPixSuite->GetRowBytes(inFrames[0], &srcRB);

    // in16f is 0 only for 32-bit float BGRA and 1 for any other format.
    const int32_t in16f = fmt != PrPixelFormat_GPU_BGRA_4444_32f ? 1 : 0;
    // Pitches are given in pixels: for example, 7680 row bytes at 16 bytes per pixel gives 480.
    const CommonKernelParams common{dstRB / bpp, dstRB / bpp, in16f, static_cast<uint32_t>(w),
                                    static_cast<uint32_t>(h)};
    // The last two fields centre the source in the output: a source 1920 wide in a render 2048
    // wide gives (2048-1920)/2 = 64, and a larger source gives a negative offset.
    const ResizeKernelParams resize{srcRB / bpp,
                                    dstRB / bpp,
                                    in16f,
                                    static_cast<uint32_t>(inW),
                                    static_cast<uint32_t>(inH),
                                    static_cast<uint32_t>(w),
                                    static_cast<uint32_t>(h),
                                    (w - inW) / 2,
                                    (h - inH) / 2};
    if (!err) {
        err = GPURender(type, &kernelList, mDeviceInfo.outDeviceHandle, mDeviceInfo.outContextHandle,
                        mDeviceInfo.outCommandQueueHandle, source, intermediate, destination, &kd, common, resize,
                        kBlockSize);
    }

    // The intermediate frame lives for this render alone, whatever happened after it was made.
    const prSuiteError disposed = mPPixSuite->Dispose(tmp);
    // A dispose error is reported only when the render itself succeeded, so the earlier error
    // wins.
    if (!err) err = disposed;
    return err;
}

extern "C" prSuiteError xGPUFilterEntry(uint32_t, int32_t* ioIndex, bool inStartup, piSuitesPtr piSuites,
                                        PrGPUFilter* outFilter, PrGPUFilterInfo* outFilterInfo) {
    using Module = PrGPUFilterModule<GPUQuorvalline>;
    // On shutdown only the module shutdown runs; on startup the filter's callbacks are bound to
    // the module template for GPUQuorvalline before the module starts.
    if (!inStartup) return Module::Shutdown(piSuites, ioIndex);
    outFilter->CreateInstance = Module::CreateInstance;
    outFilter->DisposeInstance = Module::DisposeInstance;
    outFilter->GetFrameDependencies = Module::GetFrameDependencies;
    outFilter->Precompute = Module::Precompute;
    outFilter->Render = Module::Render;
    return Module::Startup(piSuites, ioIndex, outFilterInfo);
}
