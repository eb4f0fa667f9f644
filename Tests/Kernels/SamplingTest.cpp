// The mirror-wrapped nearest read of MainKernel (getTexture), through a probe kernel built from
// the same headers, on both frameworks.

#include "KernelHarness.h"
#include "Render/PictureLimits.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct WrapCase {
    float u, v;
    unsigned column, row;
};

// A 100 x 100 image.
constexpr WrapCase kWrapCases[] = {
    {1.0f, 0.555f, 98, 55},    {1.5f, 0.555f, 48, 55},    {2.5f, 0.555f, 50, 55},
    {-0.005f, 0.555f, 0, 55},  {-0.035f, 0.555f, 1, 55},  {-0.01f, 0.555f, 0, 55},
    // Inside the image nothing wraps.
    {0.995f, 0.555f, 99, 55},  {0.0f, 0.0f, 0, 0},        {0.5f, 0.25f, 50, 25},
    // The last float below 1 still reads the last column or row.
    {0.99999994f, 0.555f, 99, 55}, {0.555f, 0.99999994f, 55, 99},
    // Outside on one axis wraps the other too: inside the last column but past its left edge
    // reads the column before.
    {0.995f, 1.25f, 98, 73},   {0.99f, 1.25f, 99, 73},
    {1.25f, 0.995f, 73, 98},   {1.25f, 0.99f, 73, 99},
};

class SamplingTest : public ::testing::TestWithParam<Framework> {};

TEST_P(SamplingTest, MirrorWrapTable) {
    const std::uint32_t w = 100, h = 100;
    Frame image(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) image.set(x, y, {float(x), float(y), 0.0f, 1.0f});

    const std::uint32_t count = sizeof(kWrapCases) / sizeof(kWrapCases[0]);
    Bytes uvs(count * 2 * sizeof(float));
    for (std::uint32_t i = 0; i < count; ++i) {
        const float uv[2] = {kWrapCases[i].u, kWrapCases[i].v};
        std::memcpy(uvs.data() + i * sizeof uv, uv, sizeof uv);
    }
    Bytes samples(count * 4 * sizeof(float));
    probeKernels(GetParam()).run("SampleProbe", {&image.bytes, &uvs, &samples}, {w, w, h, count}, count, 1);

    for (std::uint32_t i = 0; i < count; ++i) {
        const WrapCase& c = kWrapCases[i];
        SCOPED_TRACE(testing::Message() << "uv " << c.u << "," << c.v);
        float rgba[4];
        std::memcpy(rgba, samples.data() + i * sizeof rgba, sizeof rgba);
        EXPECT_EQ(rgba[2], float(c.column));   // blue holds the column (memory order swapped back)
        EXPECT_EQ(rgba[1], float(c.row));
    }
}

// x / w scaled back by w lands a rounding error below x for many widths, differently on each
// framework; the read must still choose pixel x, at every width and height up to the largest
// side the command takes. The texel chosen depends on x and the extent alone, so one line of
// that side serves every extent: each thread takes one pixel through every extent that holds
// it and reports only its misreads.
TEST_P(SamplingTest, EveryPixelReadsItselfAtEveryWidthAndHeight) {
    const std::uint32_t size = host::kLargestCommandPictureSide;
    Frame line(size, 1);
    for (std::uint32_t i = 0; i < size; ++i) line.set(i, 0, {float(i), float(i), float(i), float(i)});
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical ? "rows" : "columns");
        Bytes misreads(size_t(size) * 2 * sizeof(std::uint32_t));
        probeKernels(GetParam()).run("OwnTexelProbe", {&line.bytes, &misreads}, {size, std::uint32_t(vertical)}, size,
                                     1);
        int wrong = 0;
        for (std::uint32_t i = 0; i < size; ++i) {
            std::uint32_t extents[2];   // how many misread, and the first
            std::memcpy(extents, misreads.data() + i * sizeof extents, sizeof extents);
            if (extents[0] == 0) continue;
            if (++wrong <= 5) {
                ADD_FAILURE() << "pixel " << i << " reads another at " << extents[0] << " extents, the first "
                              << extents[1];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Frameworks, SamplingTest, ::testing::Values(Framework::OpenCL, Framework::Metal),
                         ::testing::PrintToStringParamName());

}  // namespace
