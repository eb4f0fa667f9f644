// Several host threads rendering different frames of one effect instance at once, on one device: every frame
// comes out as when the frames render one after another. CPU renders at once post the GPU-only notice once.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "RenderSupport.h"

namespace qvtest {
namespace {

// Renders sixteen frames of one effect instance on one GPU device, first one after another and
// then spread over eight threads, and requires every frame from the threaded run to equal its
// sequential twin exactly, with no GPU worlds left alive afterwards. A second test renders eight
// CPU frames at once, mixing 8- and 32-bit depths, and requires exactly one of them to carry the
// display-error flag. Both tests run for the Windows and macOS forms.
constexpr int kThreads = 8;
// Sixteen frames in all, so thread t renders frames t and t + 8.
constexpr int kFramesPerThread = 2;

// Frame i: time i / 24 s (the pattern follows the composition time), an input placed off the output's corner so
// that every frame also runs the resize pass.
host::FrameSettings frameSettings(int frame) {
    host::FrameSettings settings;
    // Frame 3, for example, renders at 0.125 s.
    settings.seconds = frame / 24.0;
    // The 90×52 rect matches the test card and sits at (3, -2) against a 96×50 layer, so it spills
    // past the top and leaves uncovered columns at the right.
    settings.inputRect = PF_LRect{3, -2, 3 + 90, -2 + 52};
    settings.layerWidth = 96;
    settings.layerHeight = 50;
    return settings;
}

std::vector<host::Image> renderAtOnce(RenderingEffect& rendering, const host::Image& input,
                                      const std::function<host::FrameSettings(int)>& settingsOf) {
    std::vector<host::FrameResult> results(kThreads * kFramesPerThread);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            // Each thread writes only its own slots, and results is sized before any thread
            // starts, so the vector never reallocates and needs no lock.
            for (int frame = thread; frame < int(results.size()); frame += kThreads) {
                results[size_t(frame)] = rendering.render(input, settingsOf(frame));
            }
        });
    }
    // Joining every thread before reading results makes their writes visible here.
    for (std::thread& thread : threads) thread.join();
    std::vector<host::Image> frames;
    for (const host::FrameResult& result : results) {
        EXPECT_EQ(result.render, PF_Err_NONE);
        frames.push_back(result.output);
    }
    return frames;
}

class ConcurrentRender : public ::testing::TestWithParam<Form> {};

TEST_P(ConcurrentRender, FramesRenderedAtOnceMatchFramesRenderedInTurn) {
    RenderingEffect rendering(GetParam());
    ASSERT_EQ(rendering.setUpDevice(gpuFrameworkOf(GetParam())), PF_Err_NONE);
    const host::Image input = testCard(90, 52);
    std::vector<host::Image> inTurn;
    for (int frame = 0; frame < kThreads * kFramesPerThread; ++frame) {
        inTurn.push_back(rendering.render(input, frameSettings(frame)).output);
    }
    // Without distinct frames, frames swapped between threads would still match.
    ASSERT_TRUE(picturesDiffer(inTurn[0], inTurn[1], 0.0f)) << "frames of different times must differ";

    const std::vector<host::Image> atOnce = renderAtOnce(rendering, input, frameSettings);
    for (size_t frame = 0; frame < inTurn.size(); ++frame) {
        EXPECT_TRUE(picturesMatch(atOnce[frame], inTurn[frame], 0.0f)) << "frame " << frame;
    }
    // Concurrent renders must release every GPU world they took.
    EXPECT_EQ(rendering.app.gpu().worlds().alive(), 0u);
}

TEST_P(ConcurrentRender, CpuRendersAtOncePostTheNoticeOnce) {
    RenderingEffect rendering(GetParam());
    const host::Image input = testCard(40, 24);
    const auto onCpu = [](int frame) {
        host::FrameSettings settings;
        settings.onGPU = false;
        // Odd frames render at 8 bits and even frames at 32 bits.
        settings.cpuDepth = frame % 2 ? 8 : 32;
        return settings;
    };
    std::vector<host::FrameResult> results(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] { results[size_t(thread)] = rendering.render(input, onCpu(thread)); });
    }
    for (std::thread& thread : threads) thread.join();

    int notices = 0;
    for (int thread = 0; thread < kThreads; ++thread) {
        const host::FrameResult& result = results[size_t(thread)];
        EXPECT_EQ(result.render, PF_Err_NONE);
        // Only the concurrent results are counted; the re-render below is used for its pixels
        // alone.
        notices += (result.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0;
        EXPECT_TRUE(picturesMatch(result.output, rendering.render(input, onCpu(thread)).output, 0.0f));
    }
    EXPECT_EQ(notices, 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, ConcurrentRender, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return formName(info.param); });

}  // namespace
}  // namespace qvtest
