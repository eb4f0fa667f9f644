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
        const float2 uv = uvs[inXY.x];
        const float w = (float)width;
        const float h = (float)height;
        samples[inXY.x] = make_float4(getTexture(image, uv.x, uv.y, w, h, pitch, 0, 0),
                                      getTexture(image, uv.x, uv.y, w, h, pitch, 0, 1),
                                      getTexture(image, uv.x, uv.y, w, h, pitch, 0, 2),
                                      getTexture(image, uv.x, uv.y, w, h, pitch, 0, 3));
    }
}

// For thread x < size: whether getTexture at pixel x's own position x / extent reads that
// pixel, for every extent from x + 1 to `size`, along the columns (vertical 0) or the rows
// (vertical 1) of `line`, where pixel i holds i. misreads[2x] counts the extents at which
// pixel x reads another; misreads[2x + 1] is the first of them (0 when there is none).
GK_KERNEL_FUNCTION(OwnTexelProbe,
    ((GK_READ, float4, line))
    ((GK_WRITE, uint, misreads)),
    ((unsigned int, size))
    ((int, vertical)),
    inXY)
{
    if (inXY.x >= size || inXY.y != 0) {
        return;
    }
    const float x = (float)inXY.x;
    unsigned int count = 0;
    unsigned int first = 0;
    for (unsigned int e = inXY.x + 1; e <= size; ++e) {
        const float extent = (float)e;
        const float own = x / extent;
        const float read = vertical ? getTexture(line, 0.0f, own, 1.0f, extent, 1, 0, 0)
                                    : getTexture(line, own, 0.0f, extent, 1.0f, (int)size, 0, 0);
        if (read != x) {
            first = count == 0 ? e : first;
            count = count + 1;
        }
    }
    misreads[2 * inXY.x] = count;
    misreads[2 * inXY.x + 1] = first;
}

#if defined(GK_OPENCL)
// The macro layer's half-float conversions beside the library's: for i < count,
// widened[2i], widened[2i + 1] = the bits of halves[i] widened by ours and by vload_half;
// narrowed[2i], narrowed[2i + 1] = floats[i] narrowed toward zero by ours and by vstore_half_rtz.
GK_KERNEL_FUNCTION(HalfConversionProbe,
    ((GK_READ, ushort, halves))
    ((GK_READ, float, floats))
    ((GK_WRITE, uint, widened))
    ((GK_WRITE, ushort, narrowed)),
    ((unsigned int, halfCount))
    ((unsigned int, floatCount)),
    inXY)
{
    const uint i = inXY.y * 4096u + inXY.x;
    if (i < halfCount) {
        widened[2u * i] = as_uint(gk_half_to_float(halves[i]));
        widened[2u * i + 1u] = as_uint(vload_half(i, (__global const half*)halves));
    }
    if (i < floatCount) {
        narrowed[2u * i] = gk_float_to_half_rtz(floats[i]);
        vstore_half_rtz(floats[i], 2u * i + 1u, (__global half*)narrowed);
    }
}
#endif
