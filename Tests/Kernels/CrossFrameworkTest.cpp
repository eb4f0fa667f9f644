// One 1920 x 1080 frame with the default controls: OpenCL (PoCL, fast relaxed math, native
// cos/sin, polynomial atan2) against the Metal stand-in (the C library's math).

#include "FrameView.h"
#include "KernelHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pattern and its mask are smooth: measured here the frameworks differ by at most 2.9e-5
// per channel (the fast OpenCL cos/sin differ by a few 1e-7 and the eight loop iterations
// amplify it). The bound keeps a margin of about 3x.
constexpr float kPatternTolerance = 1e-4f;
// Displaced reads snap to the nearest texel: where a sample position lies within about 1e-5
// pixel of a texel edge, the two may read neighbouring texels. Measured: 158 pixels of the
// frame (0.008 %) differ by more than kPatternTolerance, 3 of them across a checker edge of the
// test card. The bound allows 0.05 %.
constexpr double kSnappedFraction = 0.0005;

struct Renders {
    Frame fromOpenCL{1920, 1080}, fromMetal{1920, 1080};
};

// Both frameworks' renders of one frame.
Renders render(bool outputAlpha) {
    const std::uint32_t w = 1920, h = 1080;
    Frame in(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            in.set(x, y, {float(x) / w, float(y) / h, float((x / 64 + y / 64) % 2), 1.0f});
    KernelData d = defaultControls();
    d.output_alpha = outputAlpha;
    Renders renders;
    runMain(effectKernels(Framework::OpenCL), in, renders.fromOpenCL, d);
    runMain(effectKernels(Framework::Metal), in, renders.fromMetal, d);
    return renders;
}

TEST(CrossFramework, PatternAndMaskAgreeOnAFullHdFrame) {
    const Renders r = render(true);
    const auto a = viewOf(r.fromOpenCL), b = viewOf(r.fromMetal);
    RecordProperty("largest_difference", std::to_string(qvtest::comparePictures(a, b, kPatternTolerance).largest));
    EXPECT_TRUE(qvtest::picturesMatch(a, b, kPatternTolerance));
}

TEST(CrossFramework, DisplacedFrameAgreesExceptAtTexelEdges) {
    const Renders r = render(false);
    const auto a = viewOf(r.fromOpenCL), b = viewOf(r.fromMetal);
    RecordProperty("pixels_beyond_tolerance", std::to_string(qvtest::comparePictures(a, b, kPatternTolerance).beyond));
    EXPECT_TRUE(qvtest::picturesMatchExceptShare(a, b, kPatternTolerance, kSnappedFraction));
}

}  // namespace
