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
#include <memory>

class CeilingRender {
public:
    CeilingRender(std::uint32_t width, std::uint32_t height, const KernelData& controls);
    ~CeilingRender();
    CeilingRender(const CeilingRender&) = delete;
    CeilingRender& operator=(const CeilingRender&) = delete;

    // One frame, on every core; returns when it is done.
    void render(const float* input, float* output);

private:
    void renderRows(std::uint32_t first, std::uint32_t end, const float* input, float* output) const;

    std::uint32_t width_, height_;
    KernelData controls_;
    struct Workers;
    std::unique_ptr<Workers> workers_;
};

#endif
