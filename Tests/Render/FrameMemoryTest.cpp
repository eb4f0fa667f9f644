// The memory of a frame's worlds: an input layer lent to the input world where the framework can use host memory
// as it is (OpenCL on PoCL), a copy wherever it cannot or the world's rows differ; cleared worlds cleared even on
// memory another world had; and a frame that renders alike from a layer or a picture, its output held where it lies
// or read into a picture.
#include <gtest/gtest.h>

#include <numeric>

#include "GPU/GPUWorlds.h"
#include "PrTypes.h"
#include "Render/InputLayer.h"
#include "RenderSupport.h"

namespace {

using qvtest::Form;

constexpr PF_RationalScale kSquarePixels{1, 1};

// The world's pixels as the host reads them, and whether they lie in the layer's own memory.
struct Seen {
    host::Image pixels;
    bool inLayersMemory;
};

Seen look(host::HostApplication& app, PF_EffectWorld* world, const host::InputLayer& layer) {
    std::unique_ptr<host::MappedWorld> mapped;
    EXPECT_EQ(app.gpu().worlds().map(world, &mapped), PF_Err_NONE);
    if (!mapped) return {};
    return Seen{host::imageOf(mapped->rows()), mapped->rows().data == layer.rows().data};
}

TEST(FrameMemory, ALentLayerIsTheInputWorldWhereTheFrameworkCanUseItAsItIs) {
    const host::Image picture = qvtest::testCard(13, 7);
    const host::InputLayer layer{host::Image(picture)};
    struct Case {
        const char* what;
        PF_GPU_Framework framework;
        PF_PixelFormat format;
        A_long paddingPixels;
        bool lend;
        bool shared;
    };
    const Case cases[] = {
        {"OpenCL, lent", PF_GPU_Framework_OPENCL, PF_PixelFormat_GPU_BGRA128, 0, true, true},
        {"OpenCL, not lent", PF_GPU_Framework_OPENCL, PF_PixelFormat_GPU_BGRA128, 0, false, false},
        {"OpenCL, padded rows", PF_GPU_Framework_OPENCL, PF_PixelFormat_GPU_BGRA128, 3, true, false},
        {"OpenCL, half floats", PF_GPU_Framework_OPENCL, PrPixelFormat_GPU_BGRA_4444_16f, 0, true, false},
        {"Metal (its buffers hold their own memory)", PF_GPU_Framework_METAL, PF_PixelFormat_GPU_BGRA128, 0, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::HostApplication app;
        app.gpu().useFramework(c.framework);
        const size_t pixelBytes = c.format == PF_PixelFormat_GPU_BGRA128 ? 16 : 8;
        const A_long rowBytes = A_long((13 + c.paddingPixels) * pixelBytes);
        PF_EffectWorld* world = nullptr;
        ASSERT_EQ(app.gpu().createWorldFrom(0, kSquarePixels, c.format, layer.rows(), c.lend, &world, rowBytes),
                  PF_Err_NONE);
        EXPECT_EQ(world->rowbytes, rowBytes);
        const Seen seen = look(app, world, layer);
        EXPECT_EQ(seen.inLayersMemory, c.shared);
        const float tolerance = pixelBytes == 8 ? 1e-3f : 0.0f;  // half floats hold about three decimal places
        EXPECT_TRUE(qvtest::picturesMatch(seen.pixels, picture, tolerance));
        EXPECT_EQ(app.gpu().worlds().dispose(world), PF_Err_NONE);
    }
}

// A world's memory may have been another world's: a world asked for cleared is cleared all the same.
TEST(FrameMemory, AClearedWorldIsClearedOnMemoryAnotherWorldHad) {
    host::HostApplication app;
    for (int round = 0; round < 3; ++round) {
        PF_EffectWorld* world = nullptr;
        ASSERT_EQ(app.gpu().createWorld(0, 64, 32, kSquarePixels, PF_PixelFormat_GPU_BGRA128, true, &world),
                  PF_Err_NONE);
        std::vector<float> pixels(64 * 32 * 4);
        ASSERT_EQ(app.gpu().worlds().download(world, pixels), PF_Err_NONE);
        EXPECT_EQ(pixels, std::vector<float>(pixels.size(), 0.0f)) << "round " << round;
        std::iota(pixels.begin(), pixels.end(), 1.0f);
        ASSERT_EQ(app.gpu().worlds().upload(world, pixels), PF_Err_NONE);
        ASSERT_EQ(app.gpu().worlds().dispose(world), PF_Err_NONE);
    }
}

class FrameMemoryRender : public ::testing::TestWithParam<Form> {};

TEST_P(FrameMemoryRender, AFrameRendersAlikeFromALayerOrAPictureHeldOrRead) {
    qvtest::RenderingEffect rendering(GetParam());
    ASSERT_EQ(rendering.setUpDevice(qvtest::gpuFrameworkOf(GetParam())), PF_Err_NONE);
    const host::Image picture = qvtest::testCard(48, 27);
    const host::InputLayer layer{host::Image(picture)};
    host::FrameSettings settings;
    settings.seconds = 0.5;
    const host::FrameResult read = rendering.render(picture, settings);
    ASSERT_TRUE(read.ok());
    ASSERT_FALSE(read.heldOutput);
    for (const bool fromLayer : {false, true}) {
        SCOPED_TRACE(fromLayer ? "from the layer" : "from the picture");
        settings.holdOutput = true;
        host::FrameResult held = fromLayer ? host::renderFrame(rendering.effect, layer, settings)
                                           : host::renderFrame(rendering.effect, picture, settings);
        ASSERT_TRUE(held.ok());
        ASSERT_TRUE(held.heldOutput);
        EXPECT_TRUE(held.output.rgba.empty());
        EXPECT_TRUE(qvtest::picturesMatch(host::imageOf(held.heldOutput->rows()), read.output, 0.0f));
        // The held world is the frame's own until it is let go.
        EXPECT_EQ(rendering.app.gpu().worlds().alive(), 1u);
        held.heldOutput.reset();
        EXPECT_EQ(rendering.app.gpu().worlds().alive(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FrameMemoryRender, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return qvtest::formName(info.param); });

}  // namespace
