// The Premiere Pro GPU filter.
#define QV_GPU_FAIL (static_cast<A_long>(0x80000000u))

#include "MachineInfo.h"
#include "Quorvalline.h"
#include "Quorvalline_AePrGPU_Functions.h"
