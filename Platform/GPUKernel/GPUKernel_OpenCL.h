// OpenCL C form of the kernel macro layer (included by GPUKernel.h).

// The program's builder decides about half floats with a define line of its own; without
// one the pixel functions read and write 32-bit floats whatever the 16-bit flag says.
GK_HASH ifndef GF_OPENCL_SUPPORTS_16F
GK_HASH define GF_OPENCL_SUPPORTS_16F 0
GK_HASH endif

#define GK_DEVICE_FUNCTION static inline
#define GK_READ __global const
#define GK_WRITE __global
#define GK_PARAMS __constant

typedef uchar gk_buffer_bool;

#define make_float2(x, y) ((float2)((x), (y)))
#define make_float4(x, y, z, w) ((float4)((x), (y), (z), (w)))

// Under -cl-fast-relaxed-math these stay inline, which lets the work-item loop vectorise.
#define gk_cos(x) native_cos(x)
#define gk_sin(x) native_sin(x)
#define gk_sqrt(x) sqrt(x)
#define gk_floor(x) floor(x)
#define gk_fmin(a, b) fmin((a), (b))
#define gk_fmax(a, b) fmax((a), (b))
#define gk_atan2(y, x) gk_atan2_inline((y), (x))
#define gk_powr(x, y) gk_powr_inline((x), (y))

// x to the power y for x > 0.
GK_DEVICE_FUNCTION float gk_powr_inline(float x, float y) {
    return exp2(y * log2(x));
}

// atan2 from a polynomial for atan on [0, 1] (error about 1e-7 rad in float) and the octant.
GK_DEVICE_FUNCTION float gk_atan2_inline(float y, float x) {
    const float ax = fabs(x);
    const float ay = fabs(y);
    const float big = fmax(ax, ay);
    const float t = big > 0.0f ? fmin(ax, ay) / big : 0.0f;
    const float s = t * t;
    float r = 0.0028662257f;
    r = r * s - 0.0161657367f;
    r = r * s + 0.0429096138f;
    r = r * s - 0.0752896400f;
    r = r * s + 0.1065626393f;
    r = r * s - 0.1420889944f;
    r = r * s + 0.1999355085f;
    r = r * s - 0.3333314528f;
    r = r * s + 1.0f;
    r = r * t;
    r = ay > ax ? 1.57079632679f - r : r;
    r = x < 0.0f ? 3.14159265359f - r : r;
    return y < 0.0f ? -r : r;
}

GK_DEVICE_FUNCTION float4 ReadFloat4(__global const float4* buffer, uint index, int in16f) {
    if (GF_OPENCL_SUPPORTS_16F && in16f) {
        return vload_half4(index, (__global const half*)buffer);
    }
    return buffer[index];
}

// Half floats are narrowed toward zero.
GK_DEVICE_FUNCTION void WriteFloat4(float4 value, __global float4* buffer, uint index, int in16f) {
    if (GF_OPENCL_SUPPORTS_16F && in16f) {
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
