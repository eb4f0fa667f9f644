#ifndef QV_BENCH_CEILING_H
#define QV_BENCH_CEILING_H

// The speed ceiling of the main pass on this CPU: MainKernel's mathematics for every output
// pixel of a frame (the pattern, the hue rotation, the luminance mask, three mirror-wrapped
// nearest reads, the blend), written for the CPU's vector units: one row at a time, each
// stage a loop over the row in arrays of its own, the iteration loop outside the pixel loop,
// the vector maths library, every core. A yardstick for the kernel's speed, not a render path:
// 32-bit pixels (blue, green, red, alpha; rows packed) in displacement mode only.

#include "Kernel_Data.h"

#include <cstdint>
#include <vector>

class CeilingRender {
public:
    CeilingRender(std::uint32_t width, std::uint32_t height, const KernelData& controls);

    // One frame, on every core (the standard parallel algorithm), a few rows per task; returns when it is done.
    void render(const float* input, float* output);

private:
    static constexpr std::uint32_t kRowsPerTask = 4;
    void renderRows(std::uint32_t first, std::uint32_t end, const float* input, float* output) const;

    std::uint32_t width_, height_;
    KernelData controls_;
    std::vector<std::uint32_t> firstRows_;
};

#endif
