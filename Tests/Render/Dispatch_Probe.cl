// Kernels with the names and argument lists of the effect's two kernels that record what a pass gave them and
// the grid it ran on, instead of rendering: built into a KernelList, they show what the render dispatch hands
// each framework.

#include "GPUKernel.h"
#include "Kernel_Data.h"
#include "DispatchProbeLayout.h"

GK_KERNEL_FUNCTION(MainKernel,
    ((GK_WRITE, float, inCur))
    ((GK_WRITE, float, outDst))
    ((GK_PARAMS, KernelData, params)),
    ((int, inCurPitch))
    ((int, inDstPitch))
    ((int, in16f))
    ((unsigned int, inWidth))
    ((unsigned int, inHeight)),
    inXY)
{
    if (inXY.y == 0 && inXY.x < PROBE_MAX_GRID) {
        outDst[PROBE_COLUMNS + inXY.x] = 1.0f;
    }
    if (inXY.x == 0 && inXY.y < PROBE_MAX_GRID) {
        outDst[PROBE_ROWS + inXY.y] = 1.0f;
    }
    if (inXY.x != 0 || inXY.y != 0) {
        return;
    }
    inCur[PROBE_INPUT_MARK] = 1.0f;
    outDst[PROBE_VALUES + 0] = (float)inCurPitch;
    outDst[PROBE_VALUES + 1] = (float)inDstPitch;
    outDst[PROBE_VALUES + 2] = (float)in16f;
    outDst[PROBE_VALUES + 3] = (float)inWidth;
    outDst[PROBE_VALUES + 4] = (float)inHeight;
    outDst[PROBE_DATA + 0] = (float)params->originH;
    outDst[PROBE_DATA + 1] = (float)params->originV;
    outDst[PROBE_DATA + 2] = (float)params->iterations;
    outDst[PROBE_DATA + 3] = (float)params->seed;
    outDst[PROBE_DATA + 4] = params->is_follow_time ? 1.0f : 0.0f;
    outDst[PROBE_DATA + 5] = params->is_uniform_displace ? 1.0f : 0.0f;
    outDst[PROBE_DATA + 6] = params->y_displace;
    outDst[PROBE_DATA + 7] = params->x_displace;
    outDst[PROBE_DATA + 8] = params->angle;
    outDst[PROBE_DATA + 9] = params->chromatic;
    outDst[PROBE_DATA + 10] = params->adding;
    outDst[PROBE_DATA + 11] = params->power;
    outDst[PROBE_DATA + 12] = params->multiplier;
    outDst[PROBE_DATA + 13] = params->comp_time;
    outDst[PROBE_DATA + 14] = params->time;
    outDst[PROBE_DATA + 15] = params->hue;
    outDst[PROBE_DATA + 16] = params->output_alpha ? 1.0f : 0.0f;
#if defined(GK_OPENCL)
    outDst[PROBE_LOCAL_SIZE + 0] = (float)get_local_size(0);
    outDst[PROBE_LOCAL_SIZE + 1] = (float)get_local_size(1);
#endif
}

GK_KERNEL_FUNCTION(ResizeKernel,
    ((GK_READ, float, inSrc))
    ((GK_WRITE, float, outDst)),
    ((int, inSrcPitch))
    ((int, inDstPitch))
    ((int, in16f))
    ((unsigned int, inWidth))
    ((unsigned int, inHeight))
    ((unsigned int, outWidth))
    ((unsigned int, outHeight))
    ((int, inOffsetX))
    ((int, inOffsetY)),
    inXY)
{
    if (inXY.y == 0 && inXY.x < PROBE_MAX_GRID) {
        outDst[PROBE_COLUMNS + inXY.x] = 1.0f;
    }
    if (inXY.x == 0 && inXY.y < PROBE_MAX_GRID) {
        outDst[PROBE_ROWS + inXY.y] = 1.0f;
    }
    if (inXY.x != 0 || inXY.y != 0) {
        return;
    }
    outDst[PROBE_VALUES + 0] = (float)inSrcPitch;
    outDst[PROBE_VALUES + 1] = (float)inDstPitch;
    outDst[PROBE_VALUES + 2] = (float)in16f;
    outDst[PROBE_VALUES + 3] = (float)inWidth;
    outDst[PROBE_VALUES + 4] = (float)inHeight;
    outDst[PROBE_VALUES + 5] = (float)outWidth;
    outDst[PROBE_VALUES + 6] = (float)outHeight;
    outDst[PROBE_VALUES + 7] = (float)inOffsetX;
    outDst[PROBE_VALUES + 8] = (float)inOffsetY;
#if defined(GK_OPENCL)
    outDst[PROBE_LOCAL_SIZE + 0] = (float)get_local_size(0);
    outDst[PROBE_LOCAL_SIZE + 1] = (float)get_local_size(1);
#endif
}
