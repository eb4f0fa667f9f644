#ifndef KERNEL_HELPERS_H
#define KERNEL_HELPERS_H

// Small numeric helpers of the kernels; every form gets them through the kernel macro layer.

// a - b * floor(a / b): the result has the sign of b.
GK_DEVICE_FUNCTION float mod(float a, float b) {
    return a - b * gk_floor(a / b);
}

// p + (q - p) * t
GK_DEVICE_FUNCTION float mixValue(float p, float q, float t) {
    return p + (q - p) * t;
}

GK_DEVICE_FUNCTION float clamp01(float v) {
    return gk_fmin(gk_fmax(v, 0.0f), 1.0f);
}

// Exchanges components 0 and 2: memory order blue, green, red, alpha <-> red, green, blue, alpha.
GK_DEVICE_FUNCTION float4 bgra(float4 c) {
    return make_float4(c.z, c.y, c.x, c.w);
}

// Truncation toward zero, saturating at 0.
GK_DEVICE_FUNCTION unsigned int toTexel(float v) {
    return (unsigned int)gk_fmax(v, 0.0f);
}

#endif  // KERNEL_HELPERS_H
