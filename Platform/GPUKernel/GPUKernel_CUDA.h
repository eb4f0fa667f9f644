// CUDA form of the kernel macro layer (included by GPUKernel.h when nvcc compiles).

#include <cuda_fp16.h>

#define GK_DEVICE_FUNCTION static __device__ __forceinline__
#define GK_READ const
#define GK_WRITE
#define GK_PARAMS const

typedef bool gk_buffer_bool;

#define gk_cos(x) cosf(x)
#define gk_sin(x) sinf(x)
#define gk_sqrt(x) sqrtf(x)
#define gk_floor(x) floorf(x)
#define gk_fmin(a, b) fminf((a), (b))
#define gk_fmax(a, b) fmaxf((a), (b))
#define gk_atan2(y, x) atan2f((y), (x))
#define gk_powr(x, y) powf((x), (y))

GK_DEVICE_FUNCTION float4 ReadFloat4(const float4* buffer, unsigned int index, int in16f) {
    if (in16f) {
        const __half* h = reinterpret_cast<const __half*>(buffer) + 4u * index;
        return make_float4(__half2float(h[0]), __half2float(h[1]), __half2float(h[2]), __half2float(h[3]));
    }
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

#define GK_KERNEL_FUNCTION(name, buffers, values, position)                                        \
    GK_BODY_SIGNATURE(name, buffers, values, position);                                            \
    extern "C" __global__ void name(GK_BUFFER_PARAMS(buffers) GK_VALUE_PARAMS(values)) {            \
        GK_BODY_NAME(name)(GK_BUFFER_ARGS(buffers) GK_VALUE_ARGS(, values),                         \
                           make_uint2(blockIdx.x * blockDim.x + threadIdx.x,                        \
                                      blockIdx.y * blockDim.y + threadIdx.y));                      \
    }                                                                                              \
    GK_BODY_SIGNATURE(name, buffers, values, position)
