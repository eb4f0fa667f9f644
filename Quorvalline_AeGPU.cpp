// The After Effects GPU entry points.
#define QV_GPU_FAIL 512

#include "MachineInfo.h"
#include "Quorvalline.h"
#include "Quorvalline_AePrGPU_Functions.h"
