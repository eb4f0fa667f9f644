// The 16-bit path: half floats read and widened exactly, written narrowed toward zero by the
// OpenCL form and to nearest by the Metal form; OpenCL without its define line ignores the flag.

#include "FrameView.h"
#include "KernelHarness.h"

#include "Quorvalline_Kernel_OpenCL.h"

#include <gtest/gtest.h>

namespace {

class HalfFloatTest : public ::testing::TestWithParam<Framework> {
protected:
    KernelRunner& kernels() { return effectKernels(GetParam()); }
    std::uint16_t narrowed(float v) const {
        return GetParam() == Framework::OpenCL ? floatToHalfTowardZero(v) : floatToHalfNearest(v);
    }
};

Frame testCard(std::uint32_t w, std::uint32_t h, bool half) {
    Frame f(w, h, half);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            f.set(x, y, {0.1f + 0.8f * x / w, 0.3f + 0.01f * (y % 7), 0.9f - 0.7f * y / h, 0.33f + 0.002f * x});
    return f;
}

TEST_P(HalfFloatTest, OutputIsNarrowedFromTheFloatResult) {
    const std::uint32_t w = 48, h = 40;
    for (bool outputAlpha : {true, false}) {
        SCOPED_TRACE(outputAlpha ? "output alpha" : "displacement");
        KernelData d = defaultControls();
        d.output_alpha = outputAlpha;
        d.x_displace = d.y_displace = 0.05f;
        // The same input values in both widths: the half frame's values widened.
        Frame in16 = testCard(w, h, true), in32(w, h), out16(w, h, true), out32(w, h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) in32.set(x, y, in16.get(x, y));
        runMain(kernels(), in16, out16, d);
        runMain(kernels(), in32, out32, d);

        int roundingDiffers = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const Pixel exact = out32.get(x, y);
                for (int c = 0; c < 4; ++c) {
                    ASSERT_EQ(out16.halfBits(x, y, c), narrowed(exact[c])) << "pixel " << x << "," << y << " channel " << c;
                    roundingDiffers += floatToHalfNearest(exact[c]) != floatToHalfTowardZero(exact[c]);
                }
            }
        }
        EXPECT_GT(roundingDiffers, 100) << "the frame must tell the two roundings apart";
    }
}

TEST_P(HalfFloatTest, ResizeCopiesHalfFloatsBitForBit) {
    Frame in = testCard(6, 5, true), out(9, 7, true);
    runResize(kernels(), in, out, 2, -1);
    for (std::uint32_t y = 0; y < 7; ++y) {
        for (std::uint32_t x = 0; x < 9; ++x) {
            const bool inside = x >= 2 && x < 8 && y < 4;
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(out.halfBits(x, y, c), inside ? in.halfBits(x - 2, y + 1, c) : 0) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frameworks, HalfFloatTest, ::testing::Values(Framework::OpenCL, Framework::Metal),
                         ::testing::PrintToStringParamName());

TEST(HalfFloatOpenCL, WithoutTheDefineLineTheFlagIsIgnored) {
    auto plain = makeOpenCLRunner(kQuorvalline_Kernel_OpenCLString, false);
    // 32-bit frames rendered with in16f set: read and written as 32-bit floats all the same.
    Frame in = testCard(16, 8, false), flagged(16, 8), reference(16, 8);
    KernelData d = defaultControls();
    CommonKernelParams p = mainParams(in, reference);
    runMain(*plain, in, reference, d, p);
    p.in16f = 1;
    runMain(*plain, in, flagged, d, p);
    EXPECT_TRUE(qvtest::picturesMatch(viewOf(flagged), viewOf(reference), 0.0f));

    Frame copy(16, 8);
    const ResizeKernelParams r{in.pitch, copy.pitch, 1, 16, 8, 16, 8, 0, 0};
    plain->run("ResizeKernel", {&in.bytes, &copy.bytes},
               {std::uint32_t(r.inSrcPitch), std::uint32_t(r.inDstPitch), 1u, 16u, 8u, 16u, 8u, 0u, 0u}, 16, 8);
    EXPECT_EQ(copy.bytes, in.bytes);
}

}  // namespace
