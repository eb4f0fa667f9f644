// MainKernel on both frameworks: worked pixels, the zero-iteration pattern, seed parity and
// output-alpha mode.

#include "FrameView.h"
#include "KernelHarness.h"
#include "Render/PictureLimits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

class MainKernelTest : public ::testing::TestWithParam<Framework> {
protected:
    KernelRunner& kernels() { return effectKernels(GetParam()); }
};

// The pattern's worked values (colour after the hue shift, then the mask) at pixels of small
// images. kWorkedPixels: a 4 x 2 image with seed, time, angle and hue 0. kTurnedPixels: a 6 x 4
// image with every control of the pattern away from zero, computed once in double precision from
// the effect's described mathematics (a small script, separate from the kernel source): the
// rotated coordinates, the loop, the colour, the YIQ hue rotation and the mask.
// kForwardPixels and kBackwardPixels: the same 6 x 4 image at the ends of the controls' ranges,
// worked by the same script: the most iterations the slider allows (20), and the hue and the
// displace angle beyond half a turn, forward and backward. Twenty turns of the loop carry
// single-precision rounding into d and a; these pixels are ones where the script, rounding each
// step to single precision, moves d and a by less than 2e-6.
struct WorkedPixel {
    std::uint32_t x, y;
    float r, g, b, mask;
};
constexpr WorkedPixel kWorkedPixels[] = {
    {0, 0, 0.80433f, 0.84744f, 0.92110f, 0.10527f},
    {3, 1, 0.85628f, 0.94065f, 0.87797f, 0.02072f},
};
constexpr WorkedPixel kTurnedPixels[] = {
    {0, 0, 0.57188f, 0.96487f, 0.32831f, 0.44777f},
    {2, 1, 0.56276f, 0.92192f, 0.38278f, 0.54080f},
    {1, 3, 0.94031f, 0.97069f, 0.86024f, 0.02302f},
};
constexpr WorkedPixel kForwardPixels[] = {
    {4, 1, 1.01673f, 0.89543f, 1.07316f, 0.02128f},
    {1, 3, 1.00488f, 0.92209f, 1.04030f, 0.01445f},
    {0, 2, 0.69940f, 0.86655f, 0.43247f, 0.48167f},
    {4, 0, 0.98266f, 0.65813f, 0.99946f, 0.38550f},
};
constexpr WorkedPixel kBackwardPixels[] = {
    {5, 2, 1.02055f, 0.82624f, 0.37785f, 0.24441f},
    {5, 1, 0.90564f, 0.88386f, 0.59363f, 0.18028f},
    {0, 0, 0.90280f, 0.84692f, 0.47446f, 0.28287f},
    {1, 0, 0.79782f, 0.78514f, 0.24886f, 0.65634f},
};
constexpr float kWorkedTolerance = 2e-4f;   // the worked values carry five decimals

KernelData workedControls() {
    KernelData d = defaultControls();
    d.iterations = 8;
    d.seed = 0;
    d.time = 0.0f;
    d.angle = 0.0f;
    d.hue = 0.0f;
    d.multiplier = 3.0f;
    d.power = 3.0f;
    return d;
}

KernelData turnedControls() {
    KernelData d = workedControls();
    d.seed = 3;
    d.time = 1.3f;
    d.angle = 0.7f;
    d.hue = 1.1f;
    d.power = 2.0f;
    return d;
}

// The most iterations, hue and displace angle turned past half a turn: forward (turn 1) or
// backward (turn -1).
KernelData rangeEndControls(float turn) {
    KernelData d = workedControls();
    d.iterations = 20;
    d.seed = -7;
    d.time = 2.1f;
    d.angle = 3.5f * turn;
    d.hue = 4.0f * turn;
    d.power = 2.0f;
    return d;
}

struct WorkedFrame {
    const char* name;
    std::uint32_t width, height;
    KernelData controls;
    std::vector<WorkedPixel> pixels;
};

TEST_P(MainKernelTest, WorkedPixelsInOutputAlphaMode) {
    const WorkedFrame frames[] = {
        {"zero seed, time, angle and hue", 4, 2, workedControls(),
         {std::begin(kWorkedPixels), std::end(kWorkedPixels)}},
        {"seed, time, angle and hue", 6, 4, turnedControls(), {std::begin(kTurnedPixels), std::end(kTurnedPixels)}},
        {"20 iterations, hue and angle past half a turn forward", 6, 4, rangeEndControls(1.0f),
         {std::begin(kForwardPixels), std::end(kForwardPixels)}},
        {"20 iterations, hue and angle past half a turn backward", 6, 4, rangeEndControls(-1.0f),
         {std::begin(kBackwardPixels), std::end(kBackwardPixels)}},
    };
    for (const WorkedFrame& frame : frames) {
        Frame in(frame.width, frame.height), out(frame.width, frame.height);
        KernelData d = frame.controls;
        d.output_alpha = true;
        runMain(kernels(), in, out, d);
        for (const WorkedPixel& w : frame.pixels) {
            SCOPED_TRACE(testing::Message() << frame.name << ", pixel " << w.x << "," << w.y);
            const Pixel p = out.get(w.x, w.y);
            EXPECT_NEAR(p[0], w.b, kWorkedTolerance);
            EXPECT_NEAR(p[1], w.g, kWorkedTolerance);
            EXPECT_NEAR(p[2], w.r, kWorkedTolerance);
            EXPECT_NEAR(p[3], w.mask, kWorkedTolerance);
        }
    }
}

TEST_P(MainKernelTest, WorkedPixelsBlendAUniformInput) {
    // Every displaced read of a uniform image gives the same colour, so the blend is visible alone.
    const Pixel input = {0.6f, 0.4f, 0.2f, 0.8f};   // blue, green, red, alpha
    Frame in(4, 2), out(4, 2);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) in.set(x, y, input);
    KernelData d = workedControls();
    d.adding = 0.5f;
    runMain(kernels(), in, out, d);
    for (const WorkedPixel& w : kWorkedPixels) {
        SCOPED_TRACE(testing::Message() << "pixel " << w.x << "," << w.y);
        const Pixel p = out.get(w.x, w.y);
        auto blend = [&](float f, float col) { return f + (f * d.adding + col - f) * w.mask; };
        EXPECT_NEAR(p[0], blend(input[0], w.b), kWorkedTolerance);
        EXPECT_NEAR(p[1], blend(input[1], w.g), kWorkedTolerance);
        EXPECT_NEAR(p[2], blend(input[2], w.r), kWorkedTolerance);
        EXPECT_EQ(p[3], input[3]);
    }
}

// The three displaced reads of a 37 x 23 image whose every channel holds its pixel's number,
// column + 37 x row: blue is read at the shift times (1 + chromatic), green and alpha at the
// shift, red at the shift times (1 - chromatic), each mirror-wrapped into the image. Worked
// like kTurnedPixels (the pattern and mask there, then the three sample positions and their
// texels, each at least 0.19 pixel from a texel edge).
struct WorkedSamples {
    std::uint32_t x, y;
    float r, g, b, mask;
    std::uint32_t blue[2], green[2], red[2];   // the texel each channel comes from
};
constexpr WorkedSamples kWorkedSamples[] = {
    {22, 7, 0.93458f, 0.64237f, 1.00961f, 0.32667f, {31, 10}, {28, 9}, {25, 8}},
    {5, 2, 0.77636f, 0.83508f, 0.90358f, 0.14471f, {10, 7}, {8, 3}, {6, 0}},
    {33, 20, 0.70799f, 0.62486f, 0.97025f, 0.82166f, {34, 1}, {35, 5}, {34, 14}},
    {31, 2, 0.70107f, 1.00294f, 0.75697f, 0.04072f, {14, 13}, {23, 9}, {32, 5}},
};

TEST_P(MainKernelTest, EachChannelComesFromItsOwnDisplacedTexel) {
    const std::uint32_t w = 37, h = 23;
    Frame in(w, h), out(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const float number = float(x + w * y);
            in.set(x, y, {number, number, number, number});
        }
    }
    KernelData d = workedControls();
    d.seed = 1;
    d.time = 0.6f;
    d.angle = 0.3f;
    d.hue = 0.4f;
    d.x_displace = 0.08f;
    d.y_displace = 0.12f;
    d.chromatic = 0.5f;
    d.adding = 0.5f;
    runMain(kernels(), in, out, d);

    for (const WorkedSamples& s : kWorkedSamples) {
        SCOPED_TRACE(testing::Message() << "pixel " << s.x << "," << s.y);
        const Pixel p = out.get(s.x, s.y);
        // Undo the blend f + (f * adding + col - f) * mask to find the number that was read.
        auto texel = [&](float blended, float col) {
            const float number = (blended - col * s.mask) / (1.0f - s.mask + d.adding * s.mask);
            EXPECT_NEAR(number, std::round(number), 0.05f);
            const auto n = static_cast<std::uint32_t>(std::lround(number));
            return std::array<std::uint32_t, 2>{n % w, n / w};
        };
        EXPECT_EQ(texel(p[0], s.b), (std::array<std::uint32_t, 2>{s.blue[0], s.blue[1]})) << "blue";
        EXPECT_EQ(texel(p[1], s.g), (std::array<std::uint32_t, 2>{s.green[0], s.green[1]})) << "green";
        EXPECT_EQ(texel(p[2], s.r), (std::array<std::uint32_t, 2>{s.red[0], s.red[1]})) << "red";
        EXPECT_EQ(p[3], float(s.green[0] + w * s.green[1])) << "alpha";
    }
}

// The mask, (lum x multiplier) to the power `power` clamped to [0, 1], where pow has no real or
// no single value: a negative base gives 0; a zero base gives 0 for a positive power, else 1.
// With no iterations lum is about 0.4897 at every pixel.
struct MaskCase {
    float multiplier, power, mask;
};
constexpr MaskCase kMaskCases[] = {
    {-1.0f, 3.0f, 0.0f}, {-1.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, -2.0f, 0.0f},
    {0.0f, 3.0f, 0.0f},  {0.0f, 0.0f, 1.0f},  {0.0f, -2.0f, 1.0f},
    {1.0f, 1.0f, 0.4897f}, {1.0f, 0.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {4.0f, 1.0f, 1.0f},
};

TEST_P(MainKernelTest, MaskRulesWhereThePowerHasNoPlainValue) {
    for (const MaskCase& c : kMaskCases) {
        SCOPED_TRACE(testing::Message() << "multiplier " << c.multiplier << ", power " << c.power);
        Frame in(3, 2), out(3, 2);
        KernelData d = workedControls();
        d.iterations = 0;
        d.multiplier = c.multiplier;
        d.power = c.power;
        d.output_alpha = true;
        runMain(kernels(), in, out, d);
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::uint32_t x = 0; x < 3; ++x) EXPECT_NEAR(out.get(x, y)[3], c.mask, 2e-4f) << x << "," << y;
    }
}

TEST_P(MainKernelTest, ZeroIterationsGiveOneColourAndSampleEachPixelItself) {
    // Widths and heights that are powers of two make x / w * w exact, so each pixel reads itself.
    const std::uint32_t w = 16, h = 8;
    for (int iterations : {0, -3}) {
        SCOPED_TRACE(testing::Message() << "iterations " << iterations);
        KernelData d = workedControls();
        d.iterations = iterations;
        d.multiplier = 1.0f;
        d.power = 1.0f;
        d.x_displace = 0.25f;
        d.y_displace = 0.25f;
        d.adding = 0.5f;

        Frame in(w, h), pattern(w, h), out(w, h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) in.set(x, y, {x / 16.0f, y / 8.0f, 0.5f, 1.0f});

        d.output_alpha = true;
        runMain(kernels(), in, pattern, d);
        const Pixel col = pattern.get(0, 0);
        EXPECT_NEAR(col[3], 0.4897f, 2e-4f);
        d.output_alpha = false;
        runMain(kernels(), in, out, d);

        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                EXPECT_EQ(pattern.get(x, y), col);
                const Pixel f = in.get(x, y);
                const Pixel p = out.get(x, y);
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], f[c] + (f[c] * d.adding + col[c] - f[c]) * col[3], 1e-5f);
                EXPECT_EQ(p[3], f[3]);
            }
        }
    }
}

TEST_P(MainKernelTest, ZeroDisplacementWithoutMaskGivesAnEightBitPictureBackUnchanged) {
    // Multiplier 0 makes the mask 0, so the output is the sampled picture; with no displacement
    // every pixel must sample itself, at any size (not only where x / w * w happens to be exact).
    struct Size {
        std::uint32_t w, h;
    };
    constexpr std::uint32_t kSide = host::kLargestCommandPictureSide;
    for (const Size& size : {Size{1, 1}, Size{3, 7}, Size{37, 29}, Size{1277, 719}, Size{4095, 3}, Size{5, 4093},
                             Size{kSide, 2}, Size{2, kSide}}) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        Frame in(size.w, size.h), out(size.w, size.h);
        std::uint32_t state = 12345;
        for (std::uint32_t y = 0; y < size.h; ++y) {
            for (std::uint32_t x = 0; x < size.w; ++x) {
                Pixel p;
                for (float& c : p) {
                    state = state * 1664525u + 1013904223u;
                    c = float(state >> 24) / 255.0f;
                }
                in.set(x, y, p);
            }
        }
        KernelData d = defaultControls();
        d.multiplier = 0.0f;
        d.x_displace = d.y_displace = 0.0f;
        runMain(kernels(), in, out, d);
        EXPECT_TRUE(out.bytes == in.bytes);
    }
}

// With one iteration, a = cos(time / 2 + seed / 2) alone and d = sin(a + seed): with the mask
// off (multiplier 0) and no chromatic split, the output is the input read at
// (x + d * x_displace, y + a * y_displace). Seeds with the same integer half give the same a.
struct SeedPair {
    int first, second;
    bool verticalOnly;   // displace along y (a only) or along x (d only)
    bool same;
};
constexpr SeedPair kSeedPairs[] = {
    {4, 5, true, true},   {-4, -5, true, true},  {1, -1, true, true},   {2, 3, true, true},
    {3, 4, true, false},  {4, 5, false, false},  {1, -1, false, false}, {0, 1, false, false},
};

TEST_P(MainKernelTest, SeedParity) {
    const std::uint32_t w = 32, h = 32;
    Frame in(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) in.set(x, y, {float(x), float(y), float(x + y * w), 1.0f});
    auto render = [&](int seed, bool vertical) {
        KernelData d = workedControls();
        d.iterations = 1;
        d.seed = seed;
        d.multiplier = 0.0f;
        d.power = 1.0f;
        d.chromatic = 0.0f;
        d.x_displace = vertical ? 0.0f : 0.5f;
        d.y_displace = vertical ? 0.5f : 0.0f;
        Frame out(w, h);
        runMain(kernels(), in, out, d);
        return out;
    };
    for (const SeedPair& s : kSeedPairs) {
        SCOPED_TRACE(testing::Message() << "seeds " << s.first << " and " << s.second << (s.verticalOnly ? " along y" : " along x"));
        const Frame first = render(s.first, s.verticalOnly), second = render(s.second, s.verticalOnly);
        if (s.same) {
            EXPECT_TRUE(qvtest::picturesMatch(viewOf(first), viewOf(second), 0.0f));
        } else {
            EXPECT_TRUE(qvtest::picturesDiffer(viewOf(first), viewOf(second), 0.0f));
        }
    }
}

TEST_P(MainKernelTest, OutputAlphaModeIgnoresTheInput) {
    const std::uint32_t w = 24, h = 20;
    Frame dark(w, h), bright(w, h), fromDark(w, h), fromBright(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) bright.set(x, y, {0.9f, float(x) / w, float(y) / h, 0.5f});
    KernelData d = defaultControls();
    d.output_alpha = true;
    runMain(kernels(), dark, fromDark, d);
    runMain(kernels(), bright, fromBright, d);
    EXPECT_TRUE(qvtest::picturesMatch(viewOf(fromDark), viewOf(fromBright), 0.0f));
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const float alpha = fromDark.get(x, y)[3];
            EXPECT_GE(alpha, 0.0f);
            EXPECT_LE(alpha, 1.0f);
        }
    }
}

TEST_P(MainKernelTest, ThreadsOutsideTheImageWriteNothing) {
    // A 20 x 3 image in a buffer with pitch 24 and spare rows: the grid covers 32 x 16 threads.
    Frame in(20, 3, false, 24), out(24, 5);
    const Pixel marker = {-7.0f, -7.0f, -7.0f, -7.0f};
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 24; ++x) out.set(x, y, marker);
    KernelData d = defaultControls();
    CommonKernelParams p{24, 24, 0, 20, 3};
    runMain(kernels(), in, out, d, p);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 24; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            EXPECT_EQ(out.get(x, y) == marker, x >= 20 || y >= 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frameworks, MainKernelTest, ::testing::Values(Framework::OpenCL, Framework::Metal),
                         ::testing::PrintToStringParamName());

}  // namespace
