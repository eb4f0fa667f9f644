// The speed ceiling beside the kernel it is the yardstick of: it does the kernel's work, within what the benchmarks'
// check allows, and the check tells work that differs (another frame's time, other controls, another picture).

#include "Ceiling.h"
#include "CeilingCheck.h"
#include "FrameView.h"
#include "KernelHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using ::testing::HasSubstr;

constexpr std::uint32_t kWidth = 640, kHeight = 360;

// Ramps under a checker of 32-pixel squares: the displaced reads cross hard edges.
Frame picture(bool checker = true) {
    Frame in(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const float blue = checker ? float((x / 32 + y / 32) % 2) : 0.5f;
            in.set(x, y, {blue, float(y) / kHeight, float(x) / kWidth, 1.0f});
        }
    }
    return in;
}

Frame ceilingRender(const Frame& in, const KernelData& controls) {
    Frame out(kWidth, kHeight);
    CeilingRender(kWidth, kHeight, controls)
        .render(reinterpret_cast<const float*>(in.bytes.data()), reinterpret_cast<float*>(out.bytes.data()));
    return out;
}

KernelData controlsAt(float time, int iterations = 8) {
    KernelData controls = defaultControls();
    controls.time = time;
    controls.iterations = iterations;
    return controls;
}

class CeilingCheckTest : public ::testing::TestWithParam<Framework> {
protected:
    Frame kernelRender(Frame& in, const KernelData& controls) {
        Frame out(kWidth, kHeight);
        runMain(effectKernels(GetParam()), in, out, controls);
        return out;
    }
};

TEST_P(CeilingCheckTest, TheCeilingDoesTheKernelsWork) {
    Frame in = picture();
    for (const int iterations : {8, 20}) {
        const KernelData controls = controlsAt(23.0f / 24, iterations);
        const auto mismatch = ceilingMismatch(viewOf(kernelRender(in, controls)), viewOf(ceilingRender(in, controls)));
        EXPECT_FALSE(mismatch) << iterations << " iterations: " << mismatch.value_or("");
    }
}

TEST_P(CeilingCheckTest, WorkThatDiffersIsTold) {
    Frame in = picture();
    const KernelData controls = controlsAt(23.0f / 24);
    const Frame kernel = kernelRender(in, controls);
    struct Case {
        const char* name;
        KernelData controls;
        Frame input;
    };
    KernelData otherSeed = controls;
    otherSeed.seed = 1;
    const Case cases[] = {
        {"the frame before", controlsAt(22.0f / 24), picture()},
        {"another seed", otherSeed, picture()},
        {"another picture", controls, picture(false)},
    };
    for (const Case& c : cases) {
        const auto mismatch = ceilingMismatch(viewOf(kernel), viewOf(ceilingRender(c.input, c.controls)));
        ASSERT_TRUE(mismatch) << c.name;
        EXPECT_THAT(*mismatch, HasSubstr("the speed ceiling's output is not the kernel's")) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Frameworks, CeilingCheckTest, ::testing::Values(Framework::OpenCL, Framework::Metal),
                         ::testing::PrintToStringParamName());

// A frame read back from an 8-bit file: clamped to 0..1 and rounded to 1/255, which the check allows only when told.
TEST(CeilingCheck, AnOutputReadFromAFileMatchesWithinItsStep) {
    const Frame in = picture();
    const Frame ceiling = ceilingRender(in, controlsAt(0.5f));
    Frame stored = ceiling;
    float* values = reinterpret_cast<float*>(stored.bytes.data());
    for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight * 4; ++i) {
        values[i] = std::round(std::clamp(values[i], 0.0f, 1.0f) * 255) / 255;
    }
    EXPECT_FALSE(ceilingMismatch(viewOf(stored), viewOf(ceiling), 1.0f / 255));
    EXPECT_TRUE(ceilingMismatch(viewOf(stored), viewOf(ceiling)));
}

}  // namespace
