// Plain types shared by the Premiere Pro GPU filter records and suites.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AE_Effect.h"  // PrPixelFormat, PF_FourCC
#include "SPBasic.h"

typedef int32_t prSuiteError;
enum : prSuiteError {
    suiteError_NoError = 0,
    suiteError_Fail = static_cast<prSuiteError>(0x80000000u),
    suiteError_InvalidParms = static_cast<prSuiteError>(0x80000001u),
    suiteError_OutOfMemory = static_cast<prSuiteError>(0x80000002u),
    suiteError_InvalidCall = static_cast<prSuiteError>(0x80000003u),
    suiteError_NotImplemented = static_cast<prSuiteError>(0x80000004u),
};

// A time in ticks; the Time suite tells how many make a second.
typedef int64_t PrTime;

// A frame rectangle in pixels; width = right - left, height = bottom - top.
struct prRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

typedef int32_t prFieldType;
enum : prFieldType {
    prFieldsNone = 0,
    prFieldsUpperFirst = 1,
    prFieldsLowerFirst = 2,
};

// A frame the host owns: effects hold it by a handle and ask the PPix suites about it.
struct PPix;
typedef PPix** PPixHand;

// GPU pixel formats: four channels (blue, green, red, alpha) of 32-bit floats, or of half floats.
constexpr PrPixelFormat PrPixelFormat_GPU_BGRA_4444_32f = PF_FourCC("@CDA");
constexpr PrPixelFormat PrPixelFormat_GPU_BGRA_4444_16f = PF_FourCC("@CDh");
constexpr PrPixelFormat PrPixelFormat_Invalid = PF_FourCC("badf");

// Bytes of one pixel of a GPU format: 16 for four 32-bit floats, 8 for any other format (four half floats).
constexpr int32_t GPUBytesPerPixel(PrPixelFormat format) {
    return format == PrPixelFormat_GPU_BGRA_4444_32f ? 16 : 8;
}

// The host's suites, handed to every filter instance.
struct piSuites {
    int32_t piInterfaceVer;
    SPBasicSuite* utilFuncs;  // the basic suite: every other suite by name and version
};
typedef piSuites* piSuitesPtr;
