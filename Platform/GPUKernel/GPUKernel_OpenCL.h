// OpenCL C form of the kernel macro layer (included by GPUKernel.h).
//
// On a CPU device (PoCL) a kernel runs fast only when the compiler can vectorise across
// work-items, which it does for scalar code that it can inline entirely. So everything here is
// forced inline, written on scalars, and free of library calls that stay calls: the power and
// the half-float conversions are our own, the latter exactly those of vload_half and
// vstore_half_rtz.

// The program's builder decides about half floats with a define line of its own; without
// one the pixel functions read and write 32-bit floats whatever the 16-bit flag says.
GK_HASH ifndef GF_OPENCL_SUPPORTS_16F
GK_HASH define GF_OPENCL_SUPPORTS_16F 0
GK_HASH endif

#define GK_DEVICE_FUNCTION static inline __attribute__((always_inline))
#define GK_READ __global const
#define GK_WRITE __global
#define GK_PARAMS __constant

typedef uchar gk_buffer_bool;

#define make_float2(x, y) ((float2)((x), (y)))
#define make_float4(x, y, z, w) ((float4)((x), (y), (z), (w)))

// Under -cl-fast-relaxed-math these stay inline, which lets the work-item loop vectorise.
#define gk_cos(x) native_cos(x)
#define gk_sin(x) native_sin(x)
#define gk_floor(x) floor(x)
#define gk_fmin(a, b) fmin((a), (b))
#define gk_fmax(a, b) fmax((a), (b))
#define gk_powr(x, y) gk_exp2_inline((y) * gk_log2_inline(x))

// log2 x for a normal x > 0: the exponent, and the series of ln m = 2 atanh s, s = (m - 1) / (m + 1),
// for the mantissa m in [sqrt(1/2), sqrt(2)) (|s| < 0.172; the first omitted term is below 1e-9).
GK_DEVICE_FUNCTION float gk_log2_inline(float x) {
    const int bits = as_int(x);
    const float mantissa = as_float((bits & 0x007fffff) | 0x3f800000);
    const int high = mantissa > 1.41421356f ? 1 : 0;
    const float m = high ? mantissa * 0.5f : mantissa;
    const float e = (float)(((bits >> 23) & 0xff) - 127 + high);
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    const float series = 1.0f + s2 * (0.33333333f + s2 * (0.2f + s2 * (0.14285714f + s2 * 0.11111111f)));
    return e + 2.88539008f * s * series;   // 2 / ln 2 = 2.88539008
}

// 2^t: 2^n for the nearest whole n, times the Taylor series of 2^f = e^(f ln 2) for f in
// [-1/2, 1/2] to the 7th power (the first omitted term is below 1e-8). t is held in
// [-126, 127]: beyond, the result is below 1.2e-38 or above 1.7e38 all the same.
GK_DEVICE_FUNCTION float gk_exp2_inline(float t) {
    const float clamped = fmin(fmax(t, -126.0f), 127.0f);
    const float n = floor(clamped + 0.5f);
    const float g = (clamped - n) * 0.69314718f;
    const float p = 1.0f + g * (1.0f + g * (0.5f + g * (0.16666667f + g * (0.041666668f + g * (0.0083333333f
                    + g * (0.0013888889f + g * 0.00019841270f))))));
    return p * as_float(((int)n + 127) << 23);
}

// A half float's bits widened: normal, subnormal (m / 2^24, exact), infinity, or NaN (payload
// kept, made quiet).
GK_DEVICE_FUNCTION float gk_half_to_float(uint h) {
    const uint sign = (h & 0x8000u) << 16;
    const uint exponent = (h >> 10) & 0x1fu;
    const uint mantissa = h & 0x3ffu;
    const uint normal = ((exponent + 112u) << 23) | (mantissa << 13);
    const uint special = 0x7f800000u | (mantissa << 13) | (mantissa != 0u ? 0x00400000u : 0u);
    const uint subnormal = as_uint((float)mantissa * 5.9604644775390625e-8f);
    const uint bits = exponent == 0u ? subnormal : (exponent == 31u ? special : normal);
    return as_float(bits | sign);
}

// A float narrowed to a half float's bits, rounded toward zero: finite values beyond the
// largest half give the largest half, and every NaN gives the NaN 0x7fff with its sign.
GK_DEVICE_FUNCTION uint gk_float_to_half_rtz(float value) {
    const uint bits = as_uint(value);
    const uint sign = (bits >> 16) & 0x8000u;
    const uint a = bits & 0x7fffffffu;
    const uint subnormal = (uint)(as_float(a) * 16777216.0f);   // below 2^-14: a * 2^24, truncated
    const uint normal = (a - 0x38000000u) >> 13;
    uint h = a < 0x38800000u ? subnormal : (a < 0x47800000u ? normal : 0x7bffu);
    h = a > 0x7f800000u ? 0x7fffu : (a == 0x7f800000u ? 0x7c00u : h);
    return h | sign;
}

// Whether the pixel buffers hold half floats: the flag, when the program supports them.
#define gk_half_pixels(in16f) (GF_OPENCL_SUPPORTS_16F && (in16f))

// One channel of pixel `index`; halfPixels as gk_half_pixels gives it. Half floats are read
// as the 32-bit word that holds them with their neighbour (the device is little-endian).
GK_DEVICE_FUNCTION float ReadChannel(__global const float4* buffer, int index, int channel, int halfPixels) {
    if (halfPixels) {
        const uint word = ((__global const uint*)buffer)[2 * index + (channel >> 1)];
        return gk_half_to_float((channel & 1) ? word >> 16 : word & 0xffffu);
    }
    return ((__global const float*)buffer)[4 * index + channel];
}

// The four channels of pixel `index`, in memory order; half floats are narrowed toward zero
// and written two to a 32-bit word.
GK_DEVICE_FUNCTION void WriteChannels(float c0, float c1, float c2, float c3, __global float4* buffer, int index,
                                      int halfPixels) {
    if (halfPixels) {
        __global uint* p = (__global uint*)buffer;
        p[2 * index] = gk_float_to_half_rtz(c0) | (gk_float_to_half_rtz(c1) << 16);
        p[2 * index + 1] = gk_float_to_half_rtz(c2) | (gk_float_to_half_rtz(c3) << 16);
    } else {
        __global float* p = (__global float*)buffer;
        const int at = 4 * index;
        p[at] = c0;
        p[at + 1] = c1;
        p[at + 2] = c2;
        p[at + 3] = c3;
    }
}

GK_DEVICE_FUNCTION float4 ReadFloat4(__global const float4* buffer, uint index, int in16f) {
    if (gk_half_pixels(in16f)) {
        return vload_half4(index, (__global const half*)buffer);
    }
    return buffer[index];
}

// Half floats are narrowed toward zero.
GK_DEVICE_FUNCTION void WriteFloat4(float4 value, __global float4* buffer, uint index, int in16f) {
    if (gk_half_pixels(in16f)) {
        vstore_half4_rtz(value, index, (__global half*)buffer);
    } else {
        buffer[index] = value;
    }
}

#define GK_KERNEL_FUNCTION(name, buffers, values, position)                                       \
    GK_BODY_SIGNATURE(name, buffers, values, position);                                           \
    __kernel void name(GK_BUFFER_PARAMS(buffers) GK_VALUE_PARAMS(values)) {                        \
        GK_BODY_NAME(name)(GK_BUFFER_ARGS(buffers) GK_VALUE_ARGS(, values),                        \
                           (uint2)((uint)get_global_id(0), (uint)get_global_id(1)));               \
    }                                                                                              \
    GK_BODY_SIGNATURE(name, buffers, values, position)
