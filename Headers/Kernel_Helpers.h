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

// Pixels are blue, green, red, alpha in memory; the kernels compute in red, green, blue, alpha.
// The memory channel of colour channel c (0 red, 1 green, 2 blue, 3 alpha), and back: 0 and 2
// exchanged.
GK_DEVICE_FUNCTION int bgra(int c) {
    return c == 3 ? 3 : 2 - c;
}

// The texel at position v (in pixels) of a row or column of `extent` pixels: truncation toward
// zero, kept within [0, extent - 1]. The position is first raised by 2^-20 of itself (8 to 16
// units in the last place), so that a position a rounding error below a whole number counts as
// that number: a pixel's own position x / w, scaled back by w, lands just below x for many
// widths, and differently under each framework's rounding; it must read pixel x everywhere.
// The raise may carry a position just below the far edge onto it, hence the upper bound.
GK_DEVICE_FUNCTION unsigned int toTexel(float v, float extent) {
    return (unsigned int)gk_fmin(gk_fmax(v * 1.00000095367431640625f, 0.0f), extent - 1.0f);
}

#endif  // KERNEL_HELPERS_H
