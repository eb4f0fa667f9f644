// The Premiere Pro GPU filter: one GPUQuorvalline per effect instance, with its own kernels for the instance's
// device, rendering each frame from the effect's parameters at the clip's time.
#pragma once

#include "PrGPUFilterModule.h"
#include "Quorvalline.h"

extern "C" QV_EXPORT prSuiteError xGPUFilterEntry(uint32_t inHostInterfaceVersion, int32_t* ioIndex,
                                                         bool inStartup, piSuitesPtr piSuites, PrGPUFilter* outFilter,
                                                         PrGPUFilterInfo* outFilterInfo);

// The effect's framework for Premiere's framework number; -1 for one the effect does not support.
GPUType GetGPUType(PrGPUDeviceFramework framework);

class GPUQuorvalline : public PrGPUFilterBase {
public:
    ~GPUQuorvalline() override;

    prSuiteError Initialize(PrGPUFilterInstance* ioInstanceData) override;
    prSuiteError Render(const PrGPUFilterRenderParams* inRenderParams, const PPixHand* inFrames, size_t inFrameCount,
                        PPixHand* outFrame) override;

    const KernelList& kernels() const { return kernelList; }

private:
    KernelList kernelList;
    const PrSDKTimeSuite* timeSuite;
};
