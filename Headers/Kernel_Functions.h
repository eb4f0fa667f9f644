#ifndef KERNEL_FUNCTIONS_H
#define KERNEL_FUNCTIONS_H

// The effect's kernel functions: pattern rotation, YIQ hue rotation, the luminance mask and
// the mirror-wrapped nearest-pixel read.

GK_DEVICE_FUNCTION float2 rotateUV(float2 p, float angle) {
    const float c = gk_cos(angle);
    const float s = gk_sin(angle);
    return make_float2(p.x * c - p.y * s, p.x * s + p.y * c);
}

// Rotates the hue of an RGB colour (components x, y, z) in YIQ space; w passes through.
GK_DEVICE_FUNCTION float4 hueShift(float4 c, float h) {
    const float Y = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
    float I = 0.596f * c.x - 0.275f * c.y - 0.321f * c.z;
    float Q = 0.212f * c.x - 0.523f * c.y + 0.311f * c.z;
    const float hue = gk_atan2(Q, I) + h;
    const float chroma = gk_sqrt(I * I + Q * Q);
    Q = chroma * gk_sin(hue);
    I = chroma * gk_cos(hue);
    return make_float4(Y + 0.956f * I + 0.621f * Q,
                       Y - 0.272f * I - 0.647f * Q,
                       Y - 1.107f * I + 1.704f * Q,
                       c.w);
}

// The mask: (lum * multiplier) to the power `power`, clamped to [0, 1]. A negative base has
// no real power; it gives a mask of 0. A zero base follows pow: 0 for a positive exponent,
// 1 otherwise.
GK_DEVICE_FUNCTION float luminanceMask(float lum, float multiplier, float power) {
    const float base = lum * multiplier;
    const float positive = gk_powr(gk_fmax(base, 1e-30f), power);
    const float zero = power > 0.0f ? 0.0f : 1.0f;
    const float m = base > 0.0f ? positive : (base < 0.0f ? 0.0f : zero);
    return clamp01(m);
}

// Nearest read at uv in [0, 1) x [0, 1) of a w x h image; a uv outside on either axis is
// mirror-wrapped on both axes. Returns red, green, blue, alpha.
GK_DEVICE_FUNCTION float4 getTexture(GK_READ float4* buffer, float2 uv, float w, float h, int pitch, int in16f) {
    if (uv.x < 0.0f || uv.x >= 1.0f || uv.y < 0.0f || uv.y >= 1.0f) {
        const float px = 1.0f / w;
        const float py = 1.0f / h;
        float u = mod(uv.x + px, 2.0f);
        float v = mod(uv.y + py, 2.0f);
        u = u > 1.0f ? 2.0f - u : u;
        v = v > 1.0f ? 2.0f - v : v;
        uv = make_float2(u - px, v - py);
    }
    const unsigned int tx = toTexel(uv.x * w, w);
    const unsigned int ty = toTexel(uv.y * h, h);
    return bgra(ReadFloat4(buffer, ty * pitch + tx, in16f));
}

#endif  // KERNEL_FUNCTIONS_H
