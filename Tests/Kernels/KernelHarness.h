#ifndef QV_TESTS_KERNEL_HARNESS_H
#define QV_TESTS_KERNEL_HARNESS_H

// Frames, the effect's two kernels and the probe kernels on either framework.

#include "KernelRunner.h"

#include "Kernel_Data.h"

#include <array>
#include <ostream>

enum class Framework { OpenCL, Metal };
std::ostream& operator<<(std::ostream& out, Framework framework);

// The effect's kernels (the embedded texts), compiled once per framework and process.
KernelRunner& effectKernels(Framework framework);
// The probe kernels of Probe_Kernel.cl (KernelDataProbe, SampleProbe), likewise.
KernelRunner& probeKernels(Framework framework);

using Pixel = std::array<float, 4>;   // memory order: blue, green, red, alpha

// A pixel buffer: 32-bit or half-float channels, pixel (x, y) at y * pitch + x.
struct Frame {
    Frame(std::uint32_t w, std::uint32_t h, bool halfFloats = false, std::int32_t rowPitch = 0);
    Pixel get(std::uint32_t x, std::uint32_t y) const;
    void set(std::uint32_t x, std::uint32_t y, const Pixel& p);   // half frames: rounded to nearest
    std::uint16_t halfBits(std::uint32_t x, std::uint32_t y, int channel) const;

    std::uint32_t width, height;
    std::int32_t pitch;
    bool half;
    Bytes bytes;
};

// Default controls of the effect.
KernelData defaultControls();

CommonKernelParams mainParams(const Frame& in, const Frame& out);
void runMain(KernelRunner& runner, Frame& in, Frame& out, const KernelData& data);
void runMain(KernelRunner& runner, Frame& in, Frame& out, const KernelData& data, const CommonKernelParams& params);
void runResize(KernelRunner& runner, Frame& in, Frame& out, std::int32_t offsetX, std::int32_t offsetY);

// Half-float conversions.
float halfToFloat(std::uint16_t bits);
std::uint16_t floatToHalfNearest(float value);
std::uint16_t floatToHalfTowardZero(float value);

#endif
