// The Premiere Pro GPU filter interface: what the host hands a filter and the operations a filter module
// offers through its entry point xGPUFilterEntry.
#pragma once

#include "PrTypes.h"

// The GPU framework of a device.
enum PrGPUDeviceFramework : int32_t {
    PrGPUDeviceFramework_CUDA = 0,
    PrGPUDeviceFramework_OpenCL = 1,
    PrGPUDeviceFramework_Metal = 2,
};

// One GPU device as the host describes it; the handles are the framework's own objects (OpenCL: platform,
// device, context, command queue; Metal: device and command queue; CUDA: none needed).
struct PrGPUDeviceInfo {
    PrGPUDeviceFramework outDeviceFramework;
    void* outPlatformHandle;
    void* outDeviceHandle;
    void* outContextHandle;
    void* outCommandQueueHandle;
    size_t outMemoryBytes;
};

// One filter instance: an effect on a clip, rendering on one device.
struct PrGPUFilterInstance {
    piSuitesPtr piSuites;
    int32_t inTimelineID;
    int32_t inNodeID;
    uint32_t inDeviceIndex;
    void* ioPrivatePluginData;  // the filter's own object
};

// What the host asks of one frame.
struct PrGPUFilterRenderParams {
    PrTime inClipTime;      // the frame's time in the clip
    PrTime inSequenceTime;  // the frame's time in the sequence
    int32_t inRenderWidth;
    int32_t inRenderHeight;
    uint32_t inRenderPARNumerator;
    uint32_t inRenderPARDenominator;
    prFieldType inRenderFieldType;
};

// A frame a filter needs besides its input, or a precomputation it asks for.
typedef int32_t PrGPUFilterFrameDependencyType;
enum : PrGPUFilterFrameDependencyType {
    PrGPUDependency_InputFrame = 0,
    PrGPUDependency_Precompute = 1,
};
struct PrGPUFilterFrameDependency {
    PrGPUFilterFrameDependencyType outDependencyType;
    PrTime outSequenceTime;
    int32_t outTrackID;
    int32_t outPrecomputeIndex;
};

// What a filter module tells the host at start-up.
struct PrGPUFilterInfo {
    uint32_t outInterfaceVersion;
    char outMatchName[256];  // empty: the effect of the same module
};

// A parameter's value at a time. Which member holds the value depends on its type.
typedef int32_t PrParamType;
enum : PrParamType {
    kPrParamType_Int8 = 1,
    kPrParamType_Int16,
    kPrParamType_Int32,
    kPrParamType_Int64,
    kPrParamType_Float32,
    kPrParamType_Float64,
    kPrParamType_Bool,
};
struct PrParam {
    PrParamType mType;
    union {
        int8_t mInt8;
        int16_t mInt16;
        int32_t mInt32;
        int64_t mInt64;
        float mFloat32;
        double mFloat64;
        uint8_t mBool;
    };
};

// The operations of a filter module, filled in at start-up.
struct PrGPUFilter {
    prSuiteError (*CreateInstance)(PrGPUFilterInstance* ioInstanceData);
    prSuiteError (*DisposeInstance)(PrGPUFilterInstance* ioInstanceData);
    prSuiteError (*GetFrameDependencies)(PrGPUFilterInstance* inInstanceData,
                                         const PrGPUFilterRenderParams* inRenderParams, int32_t* ioQueryIndex,
                                         PrGPUFilterFrameDependency* outFrameDependencies);
    prSuiteError (*Precompute)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                               int32_t inIndex, PPixHand inFrame);
    prSuiteError (*Render)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                           const PPixHand* inFrames, size_t inFrameCount, PPixHand* outFrame);
};

// The module's entry point: with inStartup set it fills the filter table and information of the filter at
// *ioIndex; without it the module shuts down.
typedef prSuiteError (*PrGPUFilterEntry)(uint32_t inHostInterfaceVersion, int32_t* ioIndex, bool inStartup,
                                         piSuitesPtr piSuites, PrGPUFilter* outFilter, PrGPUFilterInfo* outFilterInfo);

constexpr uint32_t PrGPUFilterInterfaceVersion = 2;
