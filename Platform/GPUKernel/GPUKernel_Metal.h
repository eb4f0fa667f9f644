// Metal form of the kernel macro layer (included by GPUKernel.h).

GK_HASH include <metal_stdlib>
using namespace metal;

// Metal has no separate device-function qualifier, so helpers and bodies are plain static inline
// functions.
#define GK_DEVICE_FUNCTION static inline
// Metal needs an address space on every pointer: read and write buffers are in device memory, and
// the parameter block is in constant memory.
#define GK_READ const device
#define GK_WRITE device
#define GK_PARAMS constant

typedef bool gk_buffer_bool;

// These let kernel text that uses the CUDA spellings build Metal vectors through their
// constructors.
#define make_float2(x, y) float2((x), (y))
#define make_float4(x, y, z, w) float4((x), (y), (z), (w))

// Qualified with metal:: so that the calls resolve to the Metal standard library's functions.
#define gk_cos(x) metal::cos(x)
#define gk_sin(x) metal::sin(x)
#define gk_floor(x) metal::floor(x)
#define gk_fmin(a, b) metal::fmin((a), (b))
#define gk_fmax(a, b) metal::fmax((a), (b))
#define gk_powr(x, y) metal::powr((x), (y))

#define gk_half_pixels(in16f) ((in16f) != 0)

// One channel of pixel `index`; halfPixels as gk_half_pixels gives it.
GK_DEVICE_FUNCTION float ReadChannel(const device float4* buffer, int index, int channel, int halfPixels) {
    if (halfPixels) {
        // The buffer is read as packed halves, four per pixel, at half 4 * index + channel.
        return float(((const device half*)buffer)[4 * index + channel]);
    }
    return ((const device float*)buffer)[4 * index + channel];
}

// The four channels of pixel `index`, in memory order; half floats are narrowed to nearest.
GK_DEVICE_FUNCTION void WriteChannels(float c0, float c1, float c2, float c3, device float4* buffer, int index,
                                      int halfPixels) {
    if (halfPixels) {
        device half* p = (device half*)buffer + 4 * index;
        p[0] = half(c0);
        p[1] = half(c1);
        p[2] = half(c2);
        p[3] = half(c3);
    } else {
        device float* p = (device float*)buffer + 4 * index;
        p[0] = c0;
        p[1] = c1;
        p[2] = c2;
        p[3] = c3;
    }
}

GK_DEVICE_FUNCTION float4 ReadFloat4(const device float4* buffer, uint index, int in16f) {
    if (in16f) {
        // Reads the pixel as one half4 and widens all four channels at once.
        return float4(((const device half4*)buffer)[index]);
    }
    return buffer[index];
}

// Half floats are narrowed to nearest.
GK_DEVICE_FUNCTION void WriteFloat4(float4 value, device float4* buffer, uint index, int in16f) {
    if (in16f) {
        ((device half4*)buffer)[index] = half4(value);
    } else {
        buffer[index] = value;
    }
}

// The values record's type and pointer take their names from the kernel: a kernel named Blur gets
// BlurValues and Blur_values.
#define GK_VALUES_TYPE(name) name##Values
#define GK_VALUES_NAME(name) name##_values

// Emits a record holding the values in their declared order, which the host must fill with
// matching layout. Buffers are bound at indices 0..n-1 and the record at index n, so three buffers
// put the record at buffer(3). The entry passes each value as Name_values->member.
// GK_PP_METAL_BUFFER_PARAM, defined below, is still expanded at the point of use. It calls
// GK_PP_BUFFER_PARAM with index 0 so that only its own comma is emitted.
#define GK_KERNEL_FUNCTION(name, buffers, values, position)                                        \
    struct GK_VALUES_TYPE(name) {                                                                  \
        GK_VALUE_MEMBERS(values)                                                                   \
    };                                                                                             \
    GK_BODY_SIGNATURE(name, buffers, values, position);                                            \
    kernel void name(BOOST_PP_SEQ_FOR_EACH_I(GK_PP_METAL_BUFFER_PARAM, ~, buffers),                \
                     constant GK_VALUES_TYPE(name)* GK_VALUES_NAME(name)                           \
                         [[buffer(BOOST_PP_SEQ_SIZE(buffers))]],                                   \
                     uint2 position [[thread_position_in_grid]]) {                                 \
        GK_BODY_NAME(name)(GK_BUFFER_ARGS(buffers) GK_VALUE_ARGS(GK_VALUES_NAME(name)->, values),  \
                           position);                                                              \
    }                                                                                              \
    GK_BODY_SIGNATURE(name, buffers, values, position)

// "kind type* name [[buffer(i)]]" for each buffer, comma separated.
#define GK_PP_METAL_BUFFER_PARAM(r, data, i, buf) \
    BOOST_PP_COMMA_IF(i) GK_PP_BUFFER_PARAM(r, data, 0, buf) [[buffer(i)]]
