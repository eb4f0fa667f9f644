#ifndef KERNEL_FUNCTIONS_H
#define KERNEL_FUNCTIONS_H

// The effect's kernel functions: pattern rotation, YIQ hue rotation, the luminance mask and
// the mirror-wrapped nearest-pixel read. They work on scalars (a colour is a record of three):
// OpenCL on a CPU vectorises across work-items only code without vector-typed values.

typedef struct Rgb {
    float r, g, b;
} Rgb;

GK_DEVICE_FUNCTION float2 rotateUV(float2 p, float angle) {
    const float c = gk_cos(angle);
    const float s = gk_sin(angle);
    return make_float2(p.x * c - p.y * s, p.x * s + p.y * c);
}

// Rotates the hue of an RGB colour by h in YIQ space, given cos h and sin h. The chroma plane
// (I, Q) is turned by h: the same as taking the angle atan2(Q, I) + h at the radius
// sqrt(I^2 + Q^2), with fewer roundings and no atan2 per pixel; every form uses this one.
GK_DEVICE_FUNCTION Rgb hueShift(Rgb c, float cosHue, float sinHue) {
    const float Y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    const float I = 0.596f * c.r - 0.275f * c.g - 0.321f * c.b;
    const float Q = 0.212f * c.r - 0.523f * c.g + 0.311f * c.b;
    const float turnedI = I * cosHue - Q * sinHue;
    const float turnedQ = I * sinHue + Q * cosHue;
    Rgb shifted;
    shifted.r = Y + 0.956f * turnedI + 0.621f * turnedQ;
    shifted.g = Y - 0.272f * turnedI - 0.647f * turnedQ;
    shifted.b = Y - 1.107f * turnedI + 1.704f * turnedQ;
    return shifted;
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

// Channel `channel` (0 red, 1 green, 2 blue, 3 alpha) of the nearest read at (u, v) in
// [0, 1) x [0, 1) of a w x h image; a position outside on either axis is mirror-wrapped on
// both axes. halfPixels as the macro layer's gk_half_pixels gives it.
GK_DEVICE_FUNCTION float getTexture(GK_READ float4* buffer, float u, float v, float w, float h, int pitch,
                                    int halfPixels, int channel) {
    if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f) {
        const float px = 1.0f / w;
        const float py = 1.0f / h;
        u = mod(u + px, 2.0f);
        v = mod(v + py, 2.0f);
        u = (u > 1.0f ? 2.0f - u : u) - px;
        v = (v > 1.0f ? 2.0f - v : v) - py;
    }
    const int tx = (int)toTexel(u * w, w);
    const int ty = (int)toTexel(v * h, h);
    return ReadChannel(buffer, ty * pitch + tx, bgra(channel), halfPixels);
}

#endif  // KERNEL_FUNCTIONS_H
