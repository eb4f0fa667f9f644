// ResizeKernel on both frameworks: the source lands at the offset, transparent black elsewhere.

#include "KernelHarness.h"

#include <gtest/gtest.h>

namespace {

struct ResizeCase {
    const char* name;
    std::int32_t offsetX, offsetY;
};

// An offset is where the source's top-left pixel lands in the destination. With "wholly right" (9,
// 0), source columns 0-4 land at 9-13, all past width 8, so every pixel in the 8 columns is
// cleared. With "past the corner" (5, 4), only source columns 0-2 and rows 0-1 fit.
constexpr ResizeCase kResizeCases[] = {
    {"positive", 2, 1},       {"negative", -2, -1},         {"past the corner", 5, 4},
    {"wholly right", 9, 0},   {"wholly above", 0, -4},      {"wholly left", -5, 2},
    {"zero", 0, 0},
};

class ResizeKernelTest : public ::testing::TestWithParam<Framework> {};

TEST_P(ResizeKernelTest, CopiesTheOverlapAndClearsTheRest) {
    // A 5 x 4 source with pitch 7 into an 8 x 6 destination with pitch 10: columns 8 and 9 lie
    // outside the destination and keep their marker.
    const Pixel marker = {-7.0f, -7.0f, -7.0f, -7.0f};
    // Pitch 7 exceeds the width 5, so the kernel must step rows by the pitch rather than by the
    // width.
    Frame in(5, 4, false, 7);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) in.set(x, y, {float(x), float(y), float(x + 10 * y), 1.0f});

    for (const ResizeCase& c : kResizeCases) {
        SCOPED_TRACE(c.name);
        Frame out(10, 6);
        for (std::uint32_t y = 0; y < 6; ++y)
            for (std::uint32_t x = 0; x < 10; ++x) out.set(x, y, marker);
        // Narrowing after the fill keeps the pitch at 10 while the kernel sees width 8, leaving
        // columns 8-9 untouched outside the destination.
        out.width = 8;
        runResize(effectKernels(GetParam()), in, out, c.offsetX, c.offsetY);

        for (std::int32_t y = 0; y < 6; ++y) {
            for (std::int32_t x = 0; x < 10; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                // Maps back to the source by subtracting the offset. With offset (-2, -1),
                // destination (0, 0) reads source (2, 1).
                const std::int32_t sx = x - c.offsetX, sy = y - c.offsetY;
                Pixel expected = {0.0f, 0.0f, 0.0f, 0.0f};
                // The margin test comes first, since a column of 8 or more would otherwise match
                // an in-range source pixel.
                if (x >= 8) {
                    expected = marker;
                } else if (sx >= 0 && sx < 5 && sy >= 0 && sy < 4) {
                    expected = in.get(sx, sy);
                }
                EXPECT_EQ(out.get(x, y), expected);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frameworks, ResizeKernelTest, ::testing::Values(Framework::OpenCL, Framework::Metal),
                         ::testing::PrintToStringParamName());

}  // namespace
