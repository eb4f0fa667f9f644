// The host suites of the Premiere Pro GPU filter interface, acquired by name and version through the basic suite.
// Every function answers suiteError_NoError or a failure code.
#pragma once

#include "PrGPUFilter.h"

// Ticks: the unit of every PrTime.
#define kPrSDKTimeSuite "Premiere Time Suite"
#define kPrSDKTimeSuiteVersion 1
struct PrSDKTimeSuite {
    prSuiteError (*GetTicksPerSecond)(PrTime* outTicksPerSec);
    // Ticks of one frame at a rate of `framesPerSecondNumerator` / `framesPerSecondDenominator`.
    prSuiteError (*GetTicksPerVideoFrame)(uint32_t framesPerSecondNumerator, uint32_t framesPerSecondDenominator,
                                          PrTime* outTicksPerFrame);
};

// A frame's layout, and its disposal.
#define kPrSDKPPixSuite "Premiere PPix Suite"
#define kPrSDKPPixSuiteVersion 1
struct PrSDKPPixSuite {
    prSuiteError (*Dispose)(PPixHand inPPixHand);
    prSuiteError (*GetBounds)(PPixHand inPPixHand, prRect* outBoundingRect);
    prSuiteError (*GetRowBytes)(PPixHand inPPixHand, int32_t* outRowBytes);
    prSuiteError (*GetPixelAspectRatio)(PPixHand inPPixHand, uint32_t* outNumerator, uint32_t* outDenominator);
    prSuiteError (*GetPixelFormat)(PPixHand inPPixHand, PrPixelFormat* outPixelFormat);
};

// A frame's size in memory and its field order.
#define kPrSDKPPix2Suite "Premiere PPix 2 Suite"
#define kPrSDKPPix2SuiteVersion 3
struct PrSDKPPix2Suite {
    prSuiteError (*GetSize)(PPixHand inPPixHand, size_t* outSize);
    prSuiteError (*GetFieldOrder)(PPixHand inPPixHand, prFieldType* outFieldType);
};

// The GPU devices and the frames on them.
#define kPrSDKGPUDeviceSuite "MediaCore GPU Device Suite"
#define kPrSDKGPUDeviceSuiteVersion 2
struct PrSDKGPUDeviceSuite {
    prSuiteError (*GetDeviceCount)(uint32_t* outDeviceCount);
    prSuiteError (*GetDeviceInfo)(uint32_t inSuiteVersion, uint32_t inDeviceIndex, PrGPUDeviceInfo* outDeviceInfo);
    prSuiteError (*CreateGPUPPix)(uint32_t inDeviceIndex, PrPixelFormat inPixelFormat, int32_t inWidth,
                                  int32_t inHeight, uint32_t inPARNumerator, uint32_t inPARDenominator,
                                  prFieldType inFieldType, PPixHand* outPPixHand);
    prSuiteError (*GetGPUPPixData)(PPixHand inPPixHand, void** outData);
    prSuiteError (*GetGPUPPixDeviceIndex)(PPixHand inPPixHand, uint32_t* outDeviceIndex);
    prSuiteError (*GetGPUPPixSize)(PPixHand inPPixHand, size_t* outSize);
};

// The effect's parameters on a clip: values at a time, by the host's parameter index.
#define kPrSDKVideoSegmentSuite "MediaCore Video Segment Suite"
#define kPrSDKVideoSegmentSuiteVersion 9
struct PrSDKVideoSegmentSuite {
    prSuiteError (*GetParamCount)(int32_t inNodeID, int32_t* outParamCount);
    prSuiteError (*GetParam)(int32_t inNodeID, int32_t inIndex, PrTime inTime, PrParam* outParam);
};

// Pixel work on GPU frames done by the host.
#define kPrSDKGPUImageProcessingSuite "MediaCore GPU Image Processing Suite"
#define kPrSDKGPUImageProcessingSuiteVersion 1
struct PrSDKGPUImageProcessingSuite {
    // Copies a frame into another of the same size on the same device, converting the pixel format.
    prSuiteError (*PixelFormatConvert)(PPixHand inSource, PPixHand inDestination);
};

// Memory blocks of the host.
#define kPrSDKMemoryManagerSuite "Premiere Memory Manager Suite"
#define kPrSDKMemoryManagerSuiteVersion 4
typedef char* PrMemoryPtr;
struct PrSDKMemoryManagerSuite {
    PrMemoryPtr (*NewPtr)(uint32_t inSize);
    PrMemoryPtr (*NewPtrClear)(uint32_t inSize);
    uint32_t (*GetPtrSize)(PrMemoryPtr inPtr);
    void (*PrDisposePtr)(PrMemoryPtr inPtr);
};

// Transitions: which parameters of an effect are its transition's input and its start and end.
#define kPFTransitionSuite "PF Transition Suite"
#define kPFTransitionSuiteVersion 2
struct PF_TransitionSuite2 {
    PF_Err (*RegisterTransitionInputParam)(PF_ProgPtr effect_ref, PF_ParamIndex index);
    PF_Err (*RegisterTransitionStartParam)(PF_ProgPtr effect_ref, PF_ParamIndex index);
    PF_Err (*RegisterTransitionEndParam)(PF_ProgPtr effect_ref, PF_ParamIndex index);
};
