// Probe kernels for the kernel tests: what a kernel reads of KernelData, and what the
// mirror-wrapped read returns, built through the same macro layer and headers as the effect.

#include "GPUKernel.h"
#include "Kernel_Data.h"
#include "Kernel_Helpers.h"
#include "Kernel_Functions.h"

// Every field of the block, in declaration order, as a float.
GK_KERNEL_FUNCTION(KernelDataProbe,
    ((GK_PARAMS, KernelData, params))
    ((GK_WRITE, float, fields)),
    ((unsigned int, unused)),
    inXY)
{
    if (inXY.x != 0 || inXY.y != 0) {
        return;
    }
    fields[0] = (float)params->originH;
    fields[1] = (float)params->originV;
    fields[2] = (float)params->iterations;
    fields[3] = (float)params->seed;
    fields[4] = params->is_follow_time ? 1.0f : 0.0f;
    fields[5] = params->is_uniform_displace ? 1.0f : 0.0f;
    fields[6] = params->y_displace;
    fields[7] = params->x_displace;
    fields[8] = params->angle;
    fields[9] = params->chromatic;
    fields[10] = params->adding;
    fields[11] = params->power;
    fields[12] = params->multiplier;
    fields[13] = params->comp_time;
    fields[14] = params->time;
    fields[15] = params->hue;
    fields[16] = params->output_alpha ? 1.0f : 0.0f;
}

// samples[i] = getTexture(image, uvs[i]) for i < count.
GK_KERNEL_FUNCTION(SampleProbe,
    ((GK_READ, float4, image))
    ((GK_READ, float2, uvs))
    ((GK_WRITE, float4, samples)),
    ((int, pitch))
    ((unsigned int, width))
    ((unsigned int, height))
    ((unsigned int, count)),
    inXY)
{
    if (inXY.x < count && inXY.y == 0) {
        samples[inXY.x] = getTexture(image, uvs[inXY.x], (float)width, (float)height, pitch, 0);
    }
}
