// The Premiere Pro side of GPUFunctionsTest.cpp: the shared GPU header with the Premiere failure code.
#define QV_GPU_FAIL (static_cast<A_long>(0x80000000u))

#include "Quorvalline_AePrGPU_Functions.h"

struct GPUUnitView {
    A_long failure;
    const void* gpus;
    const void* clErrorNames;
};

GPUUnitView premiereUnitView() { return GPUUnitView{QV_GPU_FAIL, &GPUS, &CL_ERROR_NAMES}; }
