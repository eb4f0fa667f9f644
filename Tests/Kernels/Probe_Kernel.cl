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

// For thread (x, y), x <= y: whether getTexture at a pixel's own position x / extent reads
// that pixel, for every extent = y + 1 up to `size`, along the columns (vertical 0) or the
// rows (vertical 1) of `line`, where pixel i holds i. reads[y * size + x] = 1 when it does.
GK_KERNEL_FUNCTION(OwnTexelProbe,
    ((GK_READ, float4, line))
    ((GK_WRITE, uchar, reads)),
    ((unsigned int, size))
    ((int, vertical)),
    inXY)
{
    if (inXY.x > inXY.y || inXY.y >= size) {
        return;
    }
    const float extent = (float)(inXY.y + 1);
    const float own = (float)inXY.x / extent;
    const float4 p = vertical ? getTexture(line, make_float2(0.0f, own), 1.0f, extent, 1, 0)
                              : getTexture(line, make_float2(own, 0.0f), extent, 1.0f, (int)size, 0);
    reads[inXY.y * size + inXY.x] = p.x == (float)inXY.x ? 1 : 0;
}
