// CUDA form of the kernel macro layer (included by GPUKernel.h when nvcc compiles).

#include <cuda_fp16.h>

// Every helper and body is forced inline into the __global__ entry that calls it.
#define GK_DEVICE_FUNCTION static __device__ __forceinline__
// Read buffers become const float4*. GK_WRITE expands to nothing, leaving a plain float4*.
#define GK_READ const
#define GK_WRITE
#define GK_PARAMS const

// bool in this form, while OpenCL uses uchar. Flag buffers therefore depend on the form for their
// element size.
typedef bool gk_buffer_bool;

#define gk_cos(x) cosf(x)
#define gk_sin(x) sinf(x)
#define gk_floor(x) floorf(x)
#define gk_fmin(a, b) fminf((a), (b))
#define gk_fmax(a, b) fmaxf((a), (b))
#define gk_powr(x, y) powf((x), (y))

// Here the flag alone decides, unlike the OpenCL form, which also requires a program-level define.
#define gk_half_pixels(in16f) ((in16f) != 0)

// One channel of pixel `index`; halfPixels as gk_half_pixels gives it.
GK_DEVICE_FUNCTION float ReadChannel(const float4* buffer, int index, int channel, int halfPixels) {
    if (halfPixels) {
        // The buffer is read as packed halves, four per pixel, so pixel 2, channel 1 is half 9.
        return __half2float(reinterpret_cast<const __half*>(buffer)[4 * index + channel]);
    }
    return reinterpret_cast<const float*>(buffer)[4 * index + channel];
}

// The four channels of pixel `index`, in memory order; half floats are narrowed to nearest.
GK_DEVICE_FUNCTION void WriteChannels(float c0, float c1, float c2, float c3, float4* buffer, int index,
                                      int halfPixels) {
    if (halfPixels) {
        __half* p = reinterpret_cast<__half*>(buffer) + 4 * index;
        // __float2half_rn rounds to the nearest value, ties to even.
        p[0] = __float2half_rn(c0);
        p[1] = __float2half_rn(c1);
        p[2] = __float2half_rn(c2);
        p[3] = __float2half_rn(c3);
    } else {
        float* p = reinterpret_cast<float*>(buffer) + 4 * index;
        p[0] = c0;
        p[1] = c1;
        p[2] = c2;
        p[3] = c3;
    }
}

GK_DEVICE_FUNCTION float4 ReadFloat4(const float4* buffer, unsigned int index, int in16f) {
    if (in16f) {
        const __half* h = reinterpret_cast<const __half*>(buffer) + 4u * index;
        return make_float4(__half2float(h[0]), __half2float(h[1]), __half2float(h[2]), __half2float(h[3]));
    }
    // In full-float mode, pixel `index` is simply the float4 at that index.
    return buffer[index];
}

// Half floats are narrowed to nearest.
GK_DEVICE_FUNCTION void WriteFloat4(float4 value, float4* buffer, unsigned int index, int in16f) {
    if (in16f) {
        __half* h = reinterpret_cast<__half*>(buffer) + 4u * index;
        h[0] = __float2half_rn(value.x);
        h[1] = __float2half_rn(value.y);
        h[2] = __float2half_rn(value.z);
        h[3] = __float2half_rn(value.w);
    } else {
        buffer[index] = value;
    }
}

// Declares the body, then defines an extern "C" entry, so the name is unmangled, that passes
// buffers and values straight through. Position comes from block and thread indices: blockIdx.x 3,
// blockDim.x 16 and threadIdx.x 5 give x = 53. The trailing signature lets the macro's use be
// followed directly by the body in braces.
#define GK_KERNEL_FUNCTION(name, buffers, values, position)                                        \
    GK_BODY_SIGNATURE(name, buffers, values, position);                                            \
    extern "C" __global__ void name(GK_BUFFER_PARAMS(buffers) GK_VALUE_PARAMS(values)) {            \
        GK_BODY_NAME(name)(GK_BUFFER_ARGS(buffers) GK_VALUE_ARGS(, values),                         \
                           make_uint2(blockIdx.x * blockDim.x + threadIdx.x,                        \
                                      blockIdx.y * blockDim.y + threadIdx.y));                      \
    }                                                                                              \
    GK_BODY_SIGNATURE(name, buffers, values, position)
