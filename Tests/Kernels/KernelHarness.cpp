/*
 * Builds each framework's kernel runners once per process and runs the effect's MainKernel and
 * ResizeKernel on host-side frames, packing pitches, sizes and the half flag into the scalar
 * arguments each kernel takes. Frame holds RGBA pixels row by row with a pitch counted in pixels,
 * 16 bytes a pixel for 32-bit floats and 8 for halves. get and set convert through the half
 * helpers at the end, which use the compiler's _Float16 type, so a half frame stores values
 * rounded to nearest.
 */
#include "KernelHarness.h"

#include "Probe_Kernel_Metal.h"
#include "Probe_Kernel_OpenCL.h"
#include "Quorvalline_Kernel_Metal.h"
#include "Quorvalline_Kernel_OpenCL.h"

#include <cmath>
#include <cstring>

std::ostream& operator<<(std::ostream& out, Framework framework) {
    return out << (framework == Framework::OpenCL ? "OpenCL" : "Metal");
}

// Function-local statics: each runner is built on first use and shared by every later caller.
KernelRunner& effectKernels(Framework framework) {
    if (framework == Framework::OpenCL) {
        static auto runner = makeOpenCLRunner(kQuorvalline_Kernel_OpenCLString);
        return *runner;
    }
    static auto runner = makeMetalRunner(kQuorvalline_Kernel_MetalString);
    return *runner;
}

KernelRunner& probeKernels(Framework framework) {
    if (framework == Framework::OpenCL) {
        static auto runner = makeOpenCLRunner(kProbe_Kernel_OpenCLString);
        return *runner;
    }
    static auto runner = makeMetalRunner(kProbe_Kernel_MetalString);
    return *runner;
}

// A zero row pitch means the width; the buffer holds pitch x height pixels, zeroed, so a 4 x 2
// half frame takes 4*2*8 = 64 bytes.
Frame::Frame(std::uint32_t w, std::uint32_t h, bool halfFloats, std::int32_t rowPitch)
    : width(w), height(h), pitch(rowPitch ? rowPitch : static_cast<std::int32_t>(w)), half(halfFloats),
      bytes(static_cast<size_t>(pitch) * h * (halfFloats ? 8 : 16), 0) {}

Pixel Frame::get(std::uint32_t x, std::uint32_t y) const {
    Pixel p;
    const size_t index = static_cast<size_t>(y) * pitch + x;
    for (int c = 0; c < 4; ++c) {
        if (half) {
            p[c] = halfToFloat(halfBits(x, y, c));
        } else {
            std::memcpy(&p[c], bytes.data() + index * 16 + c * 4, 4);
        }
    }
    return p;
}

void Frame::set(std::uint32_t x, std::uint32_t y, const Pixel& p) {
    const size_t index = static_cast<size_t>(y) * pitch + x;
    for (int c = 0; c < 4; ++c) {
        if (half) {
            const std::uint16_t bits = floatToHalfNearest(p[c]);
            std::memcpy(bytes.data() + index * 8 + c * 2, &bits, 2);
        } else {
            std::memcpy(bytes.data() + index * 16 + c * 4, &p[c], 4);
        }
    }
}

std::uint16_t Frame::halfBits(std::uint32_t x, std::uint32_t y, int channel) const {
    std::uint16_t bits;
    // The byte offset is the pixel index times 8 plus 2 per channel: (1, 0) channel 3 at pitch 4
    // is byte 14.
    std::memcpy(&bits, bytes.data() + (static_cast<size_t>(y) * pitch + x) * 8 + channel * 2, 2);
    return bits;
}

KernelData defaultControls() {
    // Zero-initialised first, so origin, comp_time and the two flags not set below are zero.
    KernelData d{};
    d.iterations = 8;
    d.seed = 0;
    d.time = 0.0f;
    d.angle = 0.0f;
    d.hue = 0.0f;
    d.x_displace = 0.001f;
    d.y_displace = 0.001f;
    d.chromatic = 0.5f;
    d.adding = 0.5f;
    d.power = 3.0f;
    d.multiplier = 3.0f;
    d.output_alpha = false;
    return d;
}

// The half flag and the width and height come from the output frame only.
CommonKernelParams mainParams(const Frame& in, const Frame& out) {
    return CommonKernelParams{in.pitch, out.pitch, out.half ? 1 : 0, out.width, out.height};
}

void runMain(KernelRunner& runner, Frame& in, Frame& out, const KernelData& data) {
    runMain(runner, in, out, data, mainParams(in, out));
}

// The controls travel as a raw byte copy of KernelData, and the grid has one work item per output
// pixel.
void runMain(KernelRunner& runner, Frame& in, Frame& out, const KernelData& data, const CommonKernelParams& p) {
    Bytes block(sizeof(KernelData));
    std::memcpy(block.data(), &data, sizeof data);
    runner.run("MainKernel", {&in.bytes, &out.bytes, &block},
               {std::uint32_t(p.inCurPitch), std::uint32_t(p.inDstPitch), std::uint32_t(p.in16f), p.inWidth, p.inHeight},
               p.inWidth, p.inHeight);
}

void runResize(KernelRunner& runner, Frame& in, Frame& out, std::int32_t offsetX, std::int32_t offsetY) {
    // A negative offset reaches the kernel as its two's-complement pattern, so -1 becomes
    // 0xFFFFFFFF; the grid covers the output.
    const ResizeKernelParams p{in.pitch, out.pitch, out.half ? 1 : 0, in.width, in.height,
                               out.width, out.height, offsetX, offsetY};
    runner.run("ResizeKernel", {&in.bytes, &out.bytes},
               {std::uint32_t(p.inSrcPitch), std::uint32_t(p.inDstPitch), std::uint32_t(p.in16f), p.inWidth, p.inHeight,
                p.outWidth, p.outHeight, std::uint32_t(p.inOffsetX), std::uint32_t(p.inOffsetY)},
               p.outWidth, p.outHeight);
}

float halfToFloat(std::uint16_t bits) {
    _Float16 h;
    std::memcpy(&h, &bits, 2);
    return static_cast<float>(h);
}

std::uint16_t floatToHalfNearest(float value) {
    const _Float16 h = static_cast<_Float16>(value);
    std::uint16_t bits;
    std::memcpy(&bits, &h, 2);
    return bits;
}

// When nearest rounded away from zero, decrementing the bit pattern steps one half toward zero for
// either sign, because the sign bit sits on top. For example, 1.0008 rounds to 0x3C01 (1.000977),
// which lies above it, so the result is 0x3C00 (1.0). A finite value that rounded up to infinity
// steps back to the largest finite half.
std::uint16_t floatToHalfTowardZero(float value) {
    std::uint16_t bits = floatToHalfNearest(value);
    // Nearest is at most one step away from toward-zero, and only when it rounded outward.
    if (std::isfinite(value) && std::fabs(halfToFloat(bits)) > std::fabs(value)) --bits;
    return bits;
}
