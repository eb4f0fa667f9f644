// Frames rendered end to end in the stand-in host, through pre-render and GPU smart render: the Windows library
// on OpenCL (PoCL) and the macOS bundle on Metal give the same picture, and an input that is offset, larger,
// smaller or padded renders as the same picture brought into the output's layout beforehand.
#include <gtest/gtest.h>

#include <map>

#include "GPU/GPUWorlds.h"
#include "Quorvalline_Parameters.h"
#include "RenderSupport.h"

namespace qvtest {
namespace {

// Where the input lies in the output (the layer), and how the host pads the input world's rows.
struct Placement {
    const char* name;
    int outputWidth, outputHeight;
    int inputWidth, inputHeight;
    int left, top;
    int rowPadding = 0;
};

const Placement kPlacements[] = {
    {"OnePixel", 1, 1, 1, 1, 0, 0},
    {"SizesNotMultiplesOf16", 17, 9, 17, 9, 0, 0},
    {"ShiftedDown", 50, 30, 50, 30, 0, 5},
    {"ShiftedLeft", 50, 30, 50, 30, -3, 0},
    {"SmallerInputOffset", 33, 47, 30, 40, 2, 5},
    {"LargerInputAtNegativeOffset", 64, 36, 80, 50, -7, -3},
    {"LargerInputAtZero", 40, 24, 48, 30, 0, 0},
    {"OnePixelNarrowerAtZero", 41, 23, 40, 23, 0, 0},
    {"OneRowShorterAtZero", 41, 23, 41, 22, 0, 0},
    {"PaddedRowsAtZero", 41, 23, 41, 23, 0, 0, 7},
    {"FullHdInLargerOutput", 1940, 1070, 1920, 1080, -10, 5},
};

// Measured between the two frameworks by the kernel harness: the pattern and its mask agree within 1e-4; a
// displaced read may land on the neighbouring texel where its position lies within ~1e-5 px of a texel edge.
constexpr float kPatternTolerance = 1e-4f;
constexpr double kSnappedFraction = 0.0005;

host::FrameSettings settingsFor(const Placement& placement) {
    host::FrameSettings settings;
    settings.seconds = 0.75;
    settings.inputRect = PF_LRect{placement.left, placement.top, placement.left + placement.inputWidth,
                                  placement.top + placement.inputHeight};
    settings.layerWidth = placement.outputWidth;
    settings.layerHeight = placement.outputHeight;
    settings.inputRowPadding = placement.rowPadding;
    return settings;
}

host::Image inputOf(const Placement& placement) { return testCard(placement.inputWidth, placement.inputHeight); }

// Every placement rendered by one form on its framework, with the "Output Alpha" switch as given.
std::map<std::string, host::Image> renderAll(Form form, bool outputAlpha) {
    RenderingEffect rendering(form);
    EXPECT_EQ(rendering.setUpDevice(gpuFrameworkOf(form)), PF_Err_NONE);
    rendering.setControl(param::kOutputAlpha, outputAlpha ? 1 : 0);
    std::map<std::string, host::Image> frames;
    for (const Placement& placement : kPlacements) {
        const host::FrameResult result = rendering.render(inputOf(placement), settingsFor(placement));
        EXPECT_EQ(result.render, PF_Err_NONE) << placement.name;
        EXPECT_EQ(result.output.width, placement.outputWidth) << placement.name;
        frames[placement.name] = result.output;
    }
    return frames;
}

float largestAlpha(const host::Image& picture) {
    float largest = 0.0f;
    for (size_t i = 3; i < picture.rgba.size(); i += 4) largest = std::max(largest, picture.rgba[i]);
    return largest;
}

TEST(GpuRender, OpenCLAndMetalGiveTheSameDisplacedFrames) {
    const auto fromOpenCL = renderAll(Form::Windows, false);
    const auto fromMetal = renderAll(Form::MacOS, false);
    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.name);
        const host::Image& a = fromOpenCL.at(placement.name);
        EXPECT_TRUE(picturesMatchExceptShare(a, fromMetal.at(placement.name), kPatternTolerance, kSnappedFraction));
        EXPECT_GT(largestAlpha(a), 0.0f);
    }
}

TEST(GpuRender, OpenCLAndMetalGiveTheSamePatternAndMask) {
    const auto fromOpenCL = renderAll(Form::Windows, true);
    const auto fromMetal = renderAll(Form::MacOS, true);
    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.name);
        EXPECT_TRUE(picturesMatch(fromOpenCL.at(placement.name), fromMetal.at(placement.name), kPatternTolerance));
    }
}

class GpuRenderInForm : public ::testing::TestWithParam<Form> {};

// The main pass reads a source in the output's layout: an input placed otherwise is brought into it first, with
// transparent black where the input does not reach, so the frame matches one rendered from the input already
// placed on a canvas of the output's size, bit for bit.
TEST_P(GpuRenderInForm, AnyInputLayoutRendersAsTheInputPlacedInTheOutputsLayout) {
    RenderingEffect rendering(GetParam());
    ASSERT_EQ(rendering.setUpDevice(gpuFrameworkOf(GetParam())), PF_Err_NONE);
    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.name);
        const host::FrameResult asPlaced = rendering.render(inputOf(placement), settingsFor(placement));
        host::FrameSettings settings = settingsFor(placement);
        settings.inputRect = PF_LRect{};
        settings.inputRowPadding = 0;
        const host::Image canvas =
            placed(inputOf(placement), placement.outputWidth, placement.outputHeight, placement.left, placement.top);
        const host::FrameResult fromCanvas = rendering.render(canvas, settings);
        ASSERT_EQ(asPlaced.render, PF_Err_NONE);
        ASSERT_EQ(fromCanvas.render, PF_Err_NONE);
        EXPECT_TRUE(picturesMatch(asPlaced.output, fromCanvas.output, 0.0f));
        EXPECT_GT(largestAlpha(asPlaced.output), 0.0f);
    }
}

// An input that lies entirely outside what the effect asks for (beyond the host's largest frame from the layer's
// corner) once made the host build an inverted rectangle and crop to a negative size: it checks out empty, with
// transparent pixels, and renders as a transparent input does, on the GPU and on the CPU.
TEST_P(GpuRenderInForm, AnInputOutsideTheRequestChecksOutEmptyAndTransparent) {
    RenderingEffect rendering(GetParam());
    ASSERT_EQ(rendering.setUpDevice(gpuFrameworkOf(GetParam())), PF_Err_NONE);
    for (const bool onGPU : {true, false}) {
        SCOPED_TRACE(onGPU ? "on the GPU" : "on the CPU");
        host::FrameSettings outside;
        outside.seconds = 0.75;
        outside.onGPU = onGPU;
        constexpr A_long kBeyond = host::kLargestFrameSide;
        outside.inputRect = PF_LRect{kBeyond, kBeyond, kBeyond + 30, kBeyond + 20};
        outside.layerWidth = 40;
        outside.layerHeight = 24;
        host::FrameSettings covering = outside;
        covering.inputRect = PF_LRect{};
        const host::FrameResult result = rendering.render(testCard(30, 20), outside);
        const host::FrameResult transparent = rendering.render(filled(40, 24, 0, 0, 0, 0), covering);
        ASSERT_EQ(result.render, PF_Err_NONE);
        ASSERT_EQ(transparent.render, PF_Err_NONE);
        EXPECT_TRUE(picturesMatch(result.output, transparent.output, 0.0f));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, GpuRenderInForm, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return formName(info.param); });

// The Windows form sets a CUDA device up without building anything (its kernels come compiled in), then fails its
// render in its own CUDA calls: this machine has no CUDA driver (the host's frames are in system memory).
TEST(GpuRender, CudaSetsUpAndFailsItsRenderInTheWindowsForm) {
    RenderingEffect rendering(Form::Windows);
    ASSERT_EQ(rendering.setUpDevice(PF_GPU_Framework_CUDA), PF_Err_NONE);
    EXPECT_NE(rendering.effect.gpuData(0), nullptr);
    EXPECT_EQ(rendering.effect.outData().out_flags2, PF_OutFlag2_SUPPORTS_GPU_RENDER_F32);
    const std::vector<std::string> lines = rendering.log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "KWT :: Initialized new device: CUDA"), lines.end());

    const host::FrameResult result = rendering.render(testCard(8, 8));
    EXPECT_EQ(result.render, PF_Err_INTERNAL_STRUCT_DAMAGED);
    const std::vector<std::string> after = rendering.log();
    EXPECT_NE(std::find_if(after.begin(), after.end(),
                           [](const std::string& line) {
                               return line.find(":GPURender] :: CUDA Assert: CUDA driver version is insufficient for "
                                                "CUDA runtime version") != std::string::npos;
                           }),
              after.end());
    EXPECT_EQ(rendering.app.faults().calls("checkin_layer_pixels"), 1);
    EXPECT_EQ(rendering.app.gpu().worlds().alive(), 0u);
}

}  // namespace
}  // namespace qvtest
