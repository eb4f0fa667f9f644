// Quorvalline's GPU kernels, written once for OpenCL, Metal and CUDA through the kernel
// macro layer. Pixels are four channels in the memory order blue, green, red, alpha, as
// 32-bit floats or, with in16f set, half floats; pixel (x, y) is at y * pitch + x.

#include "GPUKernel.h"
#include "Kernel_Data.h"
#include "Kernel_Helpers.h"
#include "Kernel_Functions.h"

// MainKernel for the pixel at inXY, with the pixel format fixed by halfPixels (as the macro
// layer's gk_half_pixels gives it).
GK_DEVICE_FUNCTION void mainPixel(GK_READ float4* inCur, GK_WRITE float4* outDst, GK_PARAMS KernelData* params,
                                  int inCurPitch, int inDstPitch, int halfPixels, unsigned int inWidth,
                                  unsigned int inHeight, uint2 inXY)
{
    const float w = (float)inWidth;
    const float h = (float)inHeight;
    const float x = (float)inXY.x;
    const float y = (float)inXY.y;

    const float m = gk_fmin(w, h);
    const float2 st = rotateUV(make_float2((2.0f * x - w) / m, (2.0f * y - h) / m), params->angle);
    const float stx = st.x;
    const float sty = st.y;
    const float u = x / w;
    const float v = y / h;

    const float time = params->time;
    const float seed = (float)params->seed;
    const float s2 = (float)(params->seed / 2);
    float d = -time * 0.5f;
    float a = 0.0f;
    for (int step = 0; step < params->iterations; ++step) {
        const float i = (float)step;
        a = a + gk_cos(i - d - a * stx + s2);
        d = d + gk_sin(sty * i + a + seed);
    }
    d = d + time * 0.5f;

    const float nx = gk_cos(stx * d) * 0.6f + 0.4f;
    const float ny = gk_cos(sty * a) * 0.6f + 0.4f;
    const float nz = gk_cos(a + d) * 0.5f + 0.5f;
    Rgb col;
    col.r = gk_cos(nx * gk_cos(d) * 0.6f + 0.5f);
    col.g = gk_cos(ny * gk_cos(a) * 0.6f + 0.5f);
    col.b = gk_cos(nz * gk_cos(2.0f) * 0.6f + 0.5f);
    col = hueShift(col, gk_cos(params->hue), gk_sin(params->hue));

    const float lum = luminanceMask(1.0f - (0.3f * col.r + 0.59f * col.g + 0.11f * col.b),
                                    params->multiplier, params->power);

    float red, green, blue, alpha;
    if (params->output_alpha) {
        red = col.r;
        green = col.g;
        blue = col.b;
        alpha = lum;
    } else {
        // Blue is read at the shift times (1 + chromatic), green and alpha at the shift, red at
        // the shift times (1 - chromatic).
        const float shiftX = d * params->x_displace;
        const float shiftY = a * params->y_displace;
        const float blueFactor = 1.0f + params->chromatic;
        const float redFactor = 1.0f - params->chromatic;
        const float fr = getTexture(inCur, u + shiftX * redFactor, v + shiftY * redFactor, w, h, inCurPitch,
                                    halfPixels, 0);
        const float fg = getTexture(inCur, u + shiftX, v + shiftY, w, h, inCurPitch, halfPixels, 1);
        const float fb = getTexture(inCur, u + shiftX * blueFactor, v + shiftY * blueFactor, w, h, inCurPitch,
                                    halfPixels, 2);
        const float fa = getTexture(inCur, u + shiftX, v + shiftY, w, h, inCurPitch, halfPixels, 3);

        const float adding = params->adding;
        red = mixValue(fr, fr * adding + col.r, lum);
        green = mixValue(fg, fg * adding + col.g, lum);
        blue = mixValue(fb, fb * adding + col.b, lum);
        alpha = fa;
    }
    // Threads outside the image compute like the others and only skip the write: a uniform
    // start lets OpenCL on the CPU vectorise across work-items. Their reads wrap into the image.
    if (inXY.x < inWidth && inXY.y < inHeight) {
        WriteChannels(blue, green, red, alpha, outDst, (int)inXY.y * inDstPitch + (int)inXY.x, halfPixels);
    }
}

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
    // One choice of the pixel format for the whole pixel: each call reads and writes one format
    // only, which lets OpenCL on the CPU vectorise it.
    if (gk_half_pixels(in16f)) {
        mainPixel(inCur, outDst, params, inCurPitch, inDstPitch, 1, inWidth, inHeight, inXY);
    } else {
        mainPixel(inCur, outDst, params, inCurPitch, inDstPitch, 0, inWidth, inHeight, inXY);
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
