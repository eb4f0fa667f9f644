#ifndef KERNEL_DATA_H
#define KERNEL_DATA_H

// The blocks that travel between the host code and the GPU kernels. The kernel forms
// (OpenCL, Metal, CUDA) include this header through the kernel macro layer, which
// defines GK_KERNEL_FORM; they see only KernelData, the host sees everything.

#ifdef GK_KERNEL_FORM
typedef int kd_int32;
typedef gk_buffer_bool kd_bool;   // one byte; OpenCL may not place `bool` in a buffer
#else
#include <cstddef>
#include <cstdint>
typedef std::int32_t kd_int32;
typedef bool kd_bool;
#endif

// The kernel parameter block, handed to the kernels byte for byte as one read-only buffer.
typedef struct KernelData {
    kd_int32 originH;              // host only
    kd_int32 originV;              // host only
    kd_int32 iterations;
    kd_int32 seed;
    kd_bool is_follow_time;        // host only
    kd_bool is_uniform_displace;   // host only
    float y_displace;
    float x_displace;
    float angle;
    float chromatic;
    float adding;
    float power;
    float multiplier;
    float comp_time;               // host only
    float time;
    float hue;
    kd_bool output_alpha;
} KernelData;

#ifndef GK_KERNEL_FORM

enum class GPUType : int {
    CUDA = 0,
    OpenCL = 1,
    Metal = 2,
    // -1 stands for a framework the effect does not support; it has no enumerator.
};

static const char* const kernelNames[2] = {"MainKernel", "ResizeKernel"};

struct KernelEntry {
    char name[128];
    void* kernel;   // Metal pipeline state or OpenCL kernel object; unused (null) for CUDA
};

struct KernelList {
    KernelEntry entries[2];   // in the order of kernelNames
};

// Scalar arguments of MainKernel, laid out as the kernel side's MainKernelValues.
struct CommonKernelParams {
    std::int32_t inCurPitch;
    std::int32_t inDstPitch;
    std::int32_t in16f;
    std::uint32_t inWidth;
    std::uint32_t inHeight;
};

// Scalar arguments of ResizeKernel, laid out as the kernel side's ResizeKernelValues.
struct ResizeKernelParams {
    std::int32_t inSrcPitch;
    std::int32_t inDstPitch;
    std::int32_t in16f;
    std::uint32_t inWidth;
    std::uint32_t inHeight;
    std::uint32_t outWidth;
    std::uint32_t outHeight;
    std::int32_t inOffsetX;
    std::int32_t inOffsetY;
};

// The kernels read these blocks with the natural-alignment layout of every kernel language.
static_assert(sizeof(bool) == 1, "one-byte booleans");
static_assert(sizeof(float) == 4, "32-bit floats");
static_assert(sizeof(KernelData) == 64, "KernelData size");
static_assert(alignof(KernelData) == 4, "KernelData alignment");
static_assert(offsetof(KernelData, originH) == 0, "KernelData layout");
static_assert(offsetof(KernelData, originV) == 4, "KernelData layout");
static_assert(offsetof(KernelData, iterations) == 8, "KernelData layout");
static_assert(offsetof(KernelData, seed) == 12, "KernelData layout");
static_assert(offsetof(KernelData, is_follow_time) == 16, "KernelData layout");
static_assert(offsetof(KernelData, is_uniform_displace) == 17, "KernelData layout");
static_assert(offsetof(KernelData, y_displace) == 20, "KernelData layout");
static_assert(offsetof(KernelData, x_displace) == 24, "KernelData layout");
static_assert(offsetof(KernelData, angle) == 28, "KernelData layout");
static_assert(offsetof(KernelData, chromatic) == 32, "KernelData layout");
static_assert(offsetof(KernelData, adding) == 36, "KernelData layout");
static_assert(offsetof(KernelData, power) == 40, "KernelData layout");
static_assert(offsetof(KernelData, multiplier) == 44, "KernelData layout");
static_assert(offsetof(KernelData, comp_time) == 48, "KernelData layout");
static_assert(offsetof(KernelData, time) == 52, "KernelData layout");
static_assert(offsetof(KernelData, hue) == 56, "KernelData layout");
static_assert(offsetof(KernelData, output_alpha) == 60, "KernelData layout");

static_assert(sizeof(CommonKernelParams) == 20, "CommonKernelParams size");
static_assert(offsetof(CommonKernelParams, inHeight) == 16, "CommonKernelParams layout");
static_assert(sizeof(ResizeKernelParams) == 36, "ResizeKernelParams size");
static_assert(offsetof(ResizeKernelParams, inOffsetY) == 32, "ResizeKernelParams layout");

static_assert(sizeof(KernelEntry::name) == 128, "KernelEntry name size");
static_assert(sizeof(KernelList) == 2 * sizeof(KernelEntry), "KernelList holds two entries");

#endif  // !GK_KERNEL_FORM

#endif  // KERNEL_DATA_H
