// KernelData as the kernels read it: every field, booleans included, through a probe kernel
// built from the same declaration, on both frameworks.

#include "KernelHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every field as a float in the order the probe writes them back, with booleans as 1 or 0.
std::array<float, 17> fieldsOf(const KernelData& d) {
    return {float(d.originH), float(d.originV), float(d.iterations), float(d.seed),
            d.is_follow_time ? 1.0f : 0.0f, d.is_uniform_displace ? 1.0f : 0.0f,
            d.y_displace, d.x_displace, d.angle, d.chromatic, d.adding, d.power, d.multiplier,
            d.comp_time, d.time, d.hue, d.output_alpha ? 1.0f : 0.0f};
}

// Each float field gets its own offset from base and the integers are distinct, some negative, so
// a field read from a neighbour's place or at the wrong width cannot match.
KernelData block(bool followTime, bool uniformDisplace, bool outputAlpha, float base) {
    KernelData d{};
    d.originH = -17;
    d.originV = 23;
    d.iterations = 20;
    d.seed = -9;
    d.is_follow_time = followTime;
    d.is_uniform_displace = uniformDisplace;
    d.y_displace = base + 0.25f;
    d.x_displace = base + 0.5f;
    d.angle = base + 0.75f;
    d.chromatic = base + 1.0f;
    d.adding = base + 1.25f;
    d.power = base + 1.5f;
    d.multiplier = base + 1.75f;
    d.comp_time = base + 2.0f;
    d.time = base + 2.25f;
    d.hue = base - 3.5f;
    d.output_alpha = outputAlpha;
    return d;
}

class KernelDataTest : public ::testing::TestWithParam<Framework> {};

TEST_P(KernelDataTest, KernelsReadEveryFieldAsTheHostWroteIt) {
    // Across the four blocks each boolean is both true and false.
    const KernelData blocks[] = {block(true, false, true, 0.0f), block(false, true, false, 10.0f),
                                 block(true, true, true, -5.0f), block(false, false, false, 1.0f)};
    for (const KernelData& d : blocks) {
        Bytes params(sizeof(KernelData));
        // The block is a raw byte copy, as the host uploads it; all 17 floats the probe writes
        // back must compare exactly equal.
        std::memcpy(params.data(), &d, sizeof d);
        Bytes fields(17 * sizeof(float));
        probeKernels(GetParam()).run("KernelDataProbe", {&params, &fields}, {0u}, 1, 1);
        std::array<float, 17> read;
        std::memcpy(read.data(), fields.data(), fields.size());
        EXPECT_EQ(read, fieldsOf(d));
    }
}

INSTANTIATE_TEST_SUITE_P(Frameworks, KernelDataTest, ::testing::Values(Framework::OpenCL, Framework::Metal),
                         ::testing::PrintToStringParamName());

}  // namespace
