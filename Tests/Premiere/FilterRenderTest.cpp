// Frames rendered through the GPU filter in both forms, against the same effect's render through the After
// Effects commands on the same device, and against the filter itself for the geometry of centred inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LoadedFilter.h"
#include "PictureComparison.h"

namespace {

using qvtest::Form;
using qvtest::LoadedFilter;

// Controls away from their defaults, with the pattern following the clip's time.
void setControls(LoadedFilter& loaded) {
    loaded.set("Iterations", 5);
    loaded.set("Seed", 7);
    loaded.set("Uniform Displace", 0);
    loaded.set("Displace", 30);
    loaded.set("", 12);  // the vertical displace slider, which has no name
    loaded.set("Displace Angle", 30);
    loaded.set("Hue", 60);
    loaded.set("Chromatic", 35);
    loaded.set("Adding", 70);
    loaded.set("Power", 150);
    loaded.set("Multiplier", 220);
    loaded.set("Follow Comp Time", 1);
}

host::FrameSettings atSeconds(double seconds) {
    host::FrameSettings settings;
    settings.seconds = seconds;
    settings.framesPerSecond = 24;
    return settings;
}

host::FrameSettings placedIn(PF_LRect inputRect, A_long layerWidth, A_long layerHeight) {
    host::FrameSettings settings;
    settings.inputRect = inputRect;
    settings.layerWidth = layerWidth;
    settings.layerHeight = layerHeight;
    return settings;
}

class FilterRender : public ::testing::TestWithParam<Form> {
protected:
    LoadedFilter loaded{GetParam()};
    host::FilterInstance instance{loaded.filter, loaded.params()};

    void SetUp() override {
        ASSERT_EQ(instance.creation(), suiteError_NoError);
        setControls(loaded);
    }
    void TearDown() override {
        // Every frame the render made was given back.
        EXPECT_EQ(loaded.app().premiere().frames().alive(), 0u);
    }

    host::FilterFrameResult render(const host::Image& input, host::FilterFrameSettings settings) {
        host::FilterFrameResult result = host::renderFilterFrame(instance, input, settings);
        EXPECT_EQ(result.render, suiteError_NoError);
        EXPECT_TRUE(result.outputReplaced);
        return result;
    }
};

// The filter takes "Time Offset" in radians as it stands, where the After Effects path doubles it: 90 degrees
// here renders as 45 degrees there. The clip time is the composition time.
TEST_P(FilterRender, MatchesTheAfterEffectsRenderOfTheSameControls) {
    const host::Image input = qvtest::testPicture(96, 64);
    loaded.set("Time Offset", 90);
    const host::FilterFrameResult premiere = render(input, {.clipSeconds = 0.5});

    loaded.set("Time Offset", 45);
    const host::FrameResult afterEffects = loaded.renderAfterEffects(input, atSeconds(0.5));
    ASSERT_TRUE(afterEffects.ok());
    EXPECT_TRUE(qvtest::picturesMatch(premiere.output, afterEffects.output, 0.0f));
    EXPECT_EQ(premiere.outputRowBytes, 96 * 16);

    // And the time offset does show: 90 degrees on both paths differ.
    loaded.set("Time Offset", 90);
    const host::FrameResult doubled = loaded.renderAfterEffects(input, atSeconds(0.5));
    EXPECT_TRUE(qvtest::picturesDiffer(premiere.output, doubled.output, 0.01f));
}

// Each state of the switches renders as the After Effects path does: "Output Alpha" on and off, "Follow Comp
// Time" on and off, "Uniform Displace" on in one of them. Each state shows in the picture.
TEST_P(FilterRender, EachSwitchStateMatchesTheAfterEffectsRender) {
    struct Row {
        const char* name;
        double outputAlpha, followTime, uniformDisplace;
    };
    const Row rows[] = {
        {"the picture displaced, following the time", 0, 1, 0},
        {"the pattern as alpha, following the time", 1, 1, 0},
        {"the picture displaced at the time offset alone", 0, 0, 0},
        {"the pattern as alpha at the time offset alone, displaced alike", 1, 0, 1},
    };
    const host::Image input = qvtest::testPicture(96, 64);
    std::vector<host::Image> states;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        loaded.set("Output Alpha", row.outputAlpha);
        loaded.set("Follow Comp Time", row.followTime);
        loaded.set("Uniform Displace", row.uniformDisplace);
        loaded.set("Time Offset", 90);
        const host::FilterFrameResult premiere = render(input, {.clipSeconds = 0.5});
        loaded.set("Time Offset", 45);  // doubled on this path
        const host::FrameResult afterEffects = loaded.renderAfterEffects(input, atSeconds(0.5));
        ASSERT_TRUE(afterEffects.ok());
        EXPECT_TRUE(qvtest::picturesMatch(premiere.output, afterEffects.output, 0.0f));
        for (const host::Image& earlier : states) EXPECT_TRUE(qvtest::picturesDiffer(premiere.output, earlier, 0.01f));
        states.push_back(premiere.output);
    }
}

// The filter reads its controls and its time at the clip's time, not at the sequence's: a clip placed 2.5 seconds
// into the sequence renders its half second as the After Effects path renders half a second.
TEST_P(FilterRender, TheClipsTimeCountsWhereTheSequencesDiffers) {
    const host::Image input = qvtest::testPicture(64, 48);
    host::ParamArray& params = loaded.params();
    params.animate(params.indexOfName("Displace"), {{0.0, 0.0}, {4.0, 40.0}});
    loaded.set("Time Offset", 0);
    const host::FilterFrameResult clip = render(input, {.clipSeconds = 0.5, .sequenceSeconds = 3.0});
    const host::FrameResult afterEffects = loaded.renderAfterEffects(input, atSeconds(0.5));
    ASSERT_TRUE(afterEffects.ok());
    EXPECT_TRUE(qvtest::picturesMatch(clip.output, afterEffects.output, 0.0f));
    const host::FilterFrameResult sequence = render(input, {.clipSeconds = 3.0});
    EXPECT_TRUE(qvtest::picturesDiffer(clip.output, sequence.output, 0.01f));
}

TEST_P(FilterRender, ParametersFollowTheirKeyframesAtTheClipTime) {
    const host::Image input = qvtest::testPicture(64, 48);
    host::ParamArray& params = loaded.params();
    params.animate(params.indexOfName("Displace"), {{0.0, 0.0}, {2.0, 40.0}});
    const host::FilterFrameResult animated = render(input, {.clipSeconds = 1.0});
    params.setValue(params.indexOfName("Displace"), 20.0);
    const host::FilterFrameResult constant = render(input, {.clipSeconds = 1.0});
    EXPECT_TRUE(qvtest::picturesMatch(animated.output, constant.output, 0.0f));
}

// The input is centred in the output: a larger input is cropped to its centre, and the output is what the
// filter renders from that centre as an input of the output's size.
TEST_P(FilterRender, ALargerInputIsCroppedToItsCentre) {
    const host::Image input = qvtest::testPicture(1920, 1080);
    const host::FilterFrameResult centred = render(input, {.renderWidth = 1280, .renderHeight = 720});
    const host::FilterFrameResult reference = render(qvtest::window(input, 320, 180, 1280, 720), {});
    ASSERT_EQ(centred.output.width, 1280);
    ASSERT_EQ(centred.output.height, 720);
    EXPECT_TRUE(qvtest::picturesMatch(centred.output, reference.output, 0.0f));
}

// One pixel narrower than the output: offset 0, yet the input is still brought into the output's layout, so the
// missing column is transparent rather than read past the input's rows.
TEST_P(FilterRender, AnInputOnePixelNarrowerLiesAtTheLeftInTheOutputsLayout) {
    const host::Image input = qvtest::testPicture(1279, 720);
    const host::FilterFrameResult narrower = render(input, {.renderWidth = 1280, .renderHeight = 720});
    const host::FilterFrameResult reference = render(qvtest::window(input, 0, 0, 1280, 720), {});
    EXPECT_TRUE(qvtest::picturesMatch(narrower.output, reference.output, 0.0f));
}

// Also through the After Effects path: the same input placed the same way in a layer of the output's size.
TEST_P(FilterRender, CentredInputsMatchTheAfterEffectsPlacement) {
    struct Case {
        int inputWidth, inputHeight;
        PF_LRect placed;
    };
    for (const Case& c : {Case{160, 100, PF_LRect{-16, -10, 144, 90}}, Case{127, 80, PF_LRect{0, 0, 127, 80}},
                          Case{100, 60, PF_LRect{14, 10, 114, 70}}}) {
        const host::Image input = qvtest::testPicture(c.inputWidth, c.inputHeight);
        const host::FilterFrameResult premiere = render(input, {.renderWidth = 128, .renderHeight = 80});
        const host::FrameResult afterEffects =
            loaded.renderAfterEffects(input, placedIn(c.placed, 128, 80));
        ASSERT_TRUE(afterEffects.ok());
        EXPECT_TRUE(qvtest::picturesMatch(premiere.output, afterEffects.output, 0.0f))
            << c.inputWidth << "x" << c.inputHeight;
    }
}

// A layer wider or taller than 10,000 pixels comes back whole on both paths: at zero displacement and without the
// mask (Multiplier 0) every output pixel is its input pixel, to the last column and row. The After Effects path
// once asked for its input within 10,000 pixels of the corner and left the rest transparent.
TEST_P(FilterRender, LayersPastTenThousandPixelsComeBackWholeOnBothPaths) {
    loaded.set("Uniform Displace", 1);
    loaded.set("Displace", 0);
    loaded.set("Multiplier", 0);
    for (const auto& [width, height] : {std::pair{12000, 2}, std::pair{2, 12000}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const host::Image input = qvtest::testPicture(width, height);
        const host::FilterFrameResult premiere = render(input, {});
        const host::FrameResult afterEffects = loaded.renderAfterEffects(input, {});
        ASSERT_TRUE(afterEffects.ok());
        EXPECT_TRUE(qvtest::picturesMatch(premiere.output, input, 0.0f));
        EXPECT_TRUE(qvtest::picturesMatch(afterEffects.output, input, 0.0f));
    }
}

// Half-float frames: the kernels read and write half floats with pitches in 8-byte pixels. Against the float
// render of the same (half-precision) input, only the output's rounding differs.
TEST_P(FilterRender, HalfFloatFramesRenderAsFloatFramesDo) {
    host::Image input = qvtest::testPicture(96, 64);
    for (float& value : input.rgba) value = static_cast<float>(static_cast<_Float16>(value));
    const host::FilterFrameResult half =
        render(input, {.format = PrPixelFormat_GPU_BGRA_4444_16f, .inputRowPadding = 3});
    const host::FilterFrameResult full = render(input, {.inputRowPadding = 3});
    EXPECT_EQ(half.outputRowBytes, 96 * 8);
    ASSERT_EQ(half.output.rgba.size(), full.output.rgba.size());
    for (size_t i = 0; i < full.output.rgba.size(); ++i) {
        const float value = full.output.rgba[i];
        ASSERT_NEAR(half.output.rgba[i], value, std::max(1.0f, std::fabs(value)) / 1024.0f) << "value " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, FilterRender, ::testing::ValuesIn(qvtest::bothForms()), qvtest::formName);

}  // namespace
