// The 16-bit path: half floats read and widened exactly, written narrowed toward zero by the
// OpenCL form and to nearest by the Metal form; OpenCL without its define line ignores the flag.

#include "FrameView.h"
#include "KernelHarness.h"

#include "Quorvalline_Kernel_OpenCL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class HalfFloatTest : public ::testing::TestWithParam<Framework> {
protected:
    KernelRunner& kernels() { return effectKernels(GetParam()); }
    // The narrowing each form must apply, computed on the host: toward zero for OpenCL, to nearest
    // for Metal.
    std::uint16_t narrowed(float v) const {
        return GetParam() == Framework::OpenCL ? floatToHalfTowardZero(v) : floatToHalfNearest(v);
    }
};

// For the sizes used here every channel lies between 0.1 and 0.9; in a half frame set rounds each
// value to nearest, so get returns the stored half widened.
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
        // Displacement raised to 0.05 so the displaced reads move across the card.
        d.x_displace = d.y_displace = 0.05f;
        // The same input values in both widths: the half frame's values widened.
        Frame in16 = testCard(w, h, true), in32(w, h), out16(w, h, true), out32(w, h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) in32.set(x, y, in16.get(x, y));
        // The 32-bit render is the exact reference that the 16-bit output must equal after
        // narrowing.
        runMain(kernels(), in16, out16, d);
        runMain(kernels(), in32, out32, d);

        int roundingDiffers = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const Pixel exact = out32.get(x, y);
                for (int c = 0; c < 4; ++c) {
                    // Bit for bit: each half channel must be exactly the float result narrowed.
                    ASSERT_EQ(out16.halfBits(x, y, c), narrowed(exact[c])) << "pixel " << x << "," << y << " channel " << c;
                    // Counts channels where the two roundings disagree; with more than 100, a
                    // kernel using the other rounding cannot pass the assertion above.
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
            // With offset (2, -1), output (x, y) takes input (x-2, y+1): columns 2..7 and rows
            // 0..3 fall inside the 6 x 5 input, and every other pixel must read zero.
            const bool inside = x >= 2 && x < 8 && y < 4;
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(out.halfBits(x, y, c), inside ? in.halfBits(x - 2, y + 1, c) : 0) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frameworks, HalfFloatTest, ::testing::Values(Framework::OpenCL, Framework::Metal),
                         ::testing::PrintToStringParamName());

// The OpenCL form converts half floats with integer operations of its own (they vectorise); they
// must give what vload_half and vstore_half_rtz give, bit for bit: every half, and floats at,
// beside and between the halves' values, specials and a spread of other bit patterns.
TEST(HalfFloatOpenCL, OwnConversionsMatchTheLibrarysBitForBit) {
    // Inputs: all 65536 half patterns; for each, its value's float bits with four neighbouring
    // patterns; the listed special patterns with both signs; and 2^20 more from a linear
    // congruential sequence that starts at state 1.
    std::vector<std::uint16_t> halves(65536);
    std::vector<std::uint32_t> floatBits;
    for (std::uint32_t h = 0; h < 65536; ++h) {
        halves[h] = std::uint16_t(h);
        const float value = halfToFloat(std::uint16_t(h));
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (std::uint32_t near : {bits - 1, bits, bits + 1, bits + 0x1000, bits + 0x1fff}) floatBits.push_back(near);
    }
    for (std::uint32_t special : {0x00000001u, 0x007fffffu, 0x00800000u, 0x7f7fffffu, 0x7f800000u, 0x7f800001u,
                                  0x7fc00000u, 0x7fffffffu, 0x7fa00000u, 0x477fe000u, 0x477fefffu, 0x477ff000u,
                                  0x47800000u, 0x387fffffu, 0x38800000u, 0x33800000u, 0x337fffffu})
        for (std::uint32_t sign : {0u, 0x80000000u}) floatBits.push_back(special | sign);
    std::uint32_t state = 1;
    for (int i = 0; i < (1 << 20); ++i) floatBits.push_back(state = state * 1664525u + 1013904223u);

    Bytes halfBytes(halves.size() * 2), floatBytes(floatBits.size() * 4);
    std::memcpy(halfBytes.data(), halves.data(), halfBytes.size());
    std::memcpy(floatBytes.data(), floatBits.data(), floatBytes.size());
    Bytes widened(halves.size() * 8), narrowed(floatBits.size() * 4);
    const auto floatCount = std::uint32_t(floatBits.size());
    // A 4096-wide grid with enough rows to cover every float: 65536*5 + 17*2 + 2^20 = 1376290
    // floats need 337 rows.
    probeKernels(Framework::OpenCL)
        .run("HalfConversionProbe", {&halfBytes, &floatBytes, &widened, &narrowed}, {65536u, floatCount}, 4096,
             (floatCount + 4095) / 4096);

    // Each widened slot is 8 bytes and each narrowed slot 4, with the probe's own result first and
    // the library's second; wrong counts every disagreement but only the first few are printed (5
    // from widening, 10 in all).
    int wrong = 0;
    for (std::uint32_t i = 0; i < 65536; ++i) {
        std::uint32_t ours, library;
        std::memcpy(&ours, widened.data() + 8 * i, 4);
        std::memcpy(&library, widened.data() + 8 * i + 4, 4);
        if (ours != library && ++wrong <= 5)
            ADD_FAILURE() << std::hex << "half " << i << ": " << ours << " against " << library;
    }
    for (std::uint32_t i = 0; i < floatCount; ++i) {
        std::uint16_t ours, library;
        std::memcpy(&ours, narrowed.data() + 4 * i, 2);
        std::memcpy(&library, narrowed.data() + 4 * i + 2, 2);
        if (ours != library && ++wrong <= 10)
            ADD_FAILURE() << std::hex << "float " << floatBits[i] << ": " << ours << " against " << library;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(HalfFloatOpenCL, WithoutTheDefineLineTheFlagIsIgnored) {
    // The false second argument builds this runner without the define line.
    auto plain = makeOpenCLRunner(kQuorvalline_Kernel_OpenCLString, false);
    // 32-bit frames rendered with in16f set: read and written as 32-bit floats all the same.
    Frame in = testCard(16, 8, false), flagged(16, 8), reference(16, 8);
    KernelData d = defaultControls();
    CommonKernelParams p = mainParams(in, reference);
    runMain(*plain, in, reference, d, p);
    // Only in16f differs between the two renders, and the results must match with zero tolerance.
    p.in16f = 1;
    runMain(*plain, in, flagged, d, p);
    EXPECT_TRUE(qvtest::picturesMatch(viewOf(flagged), viewOf(reference), 0.0f));

    Frame copy(16, 8);
    // An identity resize, same size on both sides with zero offsets and the flag set: the copy
    // must equal the input byte for byte.
    const ResizeKernelParams r{in.pitch, copy.pitch, 1, 16, 8, 16, 8, 0, 0};
    plain->run("ResizeKernel", {&in.bytes, &copy.bytes},
               {std::uint32_t(r.inSrcPitch), std::uint32_t(r.inDstPitch), 1u, 16u, 8u, 16u, 8u, 0u, 0u}, 16, 8);
    EXPECT_EQ(copy.bytes, in.bytes);
}

}  // namespace
