// Quorvalline's GPU kernels, written once for OpenCL, Metal and CUDA through the kernel
// macro layer. Pixels are four channels in the memory order blue, green, red, alpha, as
// 32-bit floats or, with in16f set, half floats; pixel (x, y) is at y * pitch + x.

#include "GPUKernel.h"
#include "Kernel_Data.h"
#include "Kernel_Helpers.h"
#include "Kernel_Functions.h"

GK_KERNEL_FUNCTION(MainKernel,
    ((GK_READ, float4, inCur))
    ((GK_WRITE, float4, outDst))
    ((GK_PARAMS, KernelData, params)),
    ((int, inCurPitch))
    ((int, inDstPitch))
    ((int, in16f))
    ((unsigned int, inWidth))
    ((unsigned int, inHeight)),
    inXY)
{
    // Threads outside the image compute like the others and only skip the write: a uniform
    // start lets OpenCL on the CPU vectorise across work-items. Their reads wrap into the image.
    const bool inside = inXY.x < inWidth && inXY.y < inHeight;
    const float w = (float)inWidth;
    const float h = (float)inHeight;
    const float x = (float)inXY.x;
    const float y = (float)inXY.y;

    const float m = gk_fmin(w, h);
    float2 st = make_float2((2.0f * x - w) / m, (2.0f * y - h) / m);
    const float2 uv = make_float2(x / w, y / h);
    st = rotateUV(st, params->angle);

    const float time = params->time;
    const float seed = (float)params->seed;
    const float s2 = (float)(params->seed / 2);
    float d = -time * 0.5f;
    float a = 0.0f;
    for (int step = 0; step < params->iterations; ++step) {
        const float i = (float)step;
        a = a + gk_cos(i - d - a * st.x + s2);
        d = d + gk_sin(st.y * i + a + seed);
    }
    d = d + time * 0.5f;

    const float nx = gk_cos(st.x * d) * 0.6f + 0.4f;
    const float ny = gk_cos(st.y * a) * 0.6f + 0.4f;
    const float nz = gk_cos(a + d) * 0.5f + 0.5f;
    float4 col = make_float4(gk_cos(nx * gk_cos(d) * 0.6f + 0.5f),
                             gk_cos(ny * gk_cos(a) * 0.6f + 0.5f),
                             gk_cos(nz * gk_cos(2.0f) * 0.6f + 0.5f),
                             1.0f);
    col = hueShift(col, params->hue);

    const float lum = luminanceMask(1.0f - (0.3f * col.x + 0.59f * col.y + 0.11f * col.z),
                                    params->multiplier, params->power);

    float4 result;
    if (params->output_alpha) {
        result = make_float4(col.x, col.y, col.z, lum);
    } else {
        const float2 shift = make_float2(d * params->x_displace, a * params->y_displace);
        const float chromatic = params->chromatic;
        float4 f = getTexture(inCur, make_float2(uv.x + shift.x, uv.y + shift.y), w, h, inCurPitch, in16f);
        const float4 blueSample = getTexture(inCur,
            make_float2(uv.x + shift.x * (1.0f + chromatic), uv.y + shift.y * (1.0f + chromatic)),
            w, h, inCurPitch, in16f);
        const float4 redSample = getTexture(inCur,
            make_float2(uv.x + shift.x * (1.0f - chromatic), uv.y + shift.y * (1.0f - chromatic)),
            w, h, inCurPitch, in16f);
        f.z = blueSample.z;
        f.x = redSample.x;

        const float adding = params->adding;
        result = make_float4(mixValue(f.x, f.x * adding + col.x, lum),
                             mixValue(f.y, f.y * adding + col.y, lum),
                             mixValue(f.z, f.z * adding + col.z, lum),
                             f.w);
    }
    if (inside) {
        WriteFloat4(bgra(result), outDst, inXY.y * inDstPitch + inXY.x, in16f);
    }
}

GK_KERNEL_FUNCTION(ResizeKernel,
    ((GK_READ, float4, inSrc))
    ((GK_WRITE, float4, outDst)),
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
    const int right = (int)inWidth + inOffsetX;
    const int bottom = (int)inHeight + inOffsetY;
    if (inXY.x >= outWidth || inXY.y >= outHeight) {
        return;
    }
    const int x = (int)inXY.x;
    const int y = (int)inXY.y;
    float4 value = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    if (inOffsetX <= x && x < right && inOffsetY <= y && y < bottom) {
        value = ReadFloat4(inSrc, (y - inOffsetY) * inSrcPitch + (x - inOffsetX), in16f);
    }
    WriteFloat4(value, outDst, y * inDstPitch + x, in16f);
}
