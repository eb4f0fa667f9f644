// The frames of a render on their way to their files: every frame finished once on the workers, never more frames
// held than the pipeline's bound however many it is handed, and a failure that ends it on the render thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>

#include "FramePipeline.h"
#include "HostError.h"
#include "Render/HeldOutputs.h"

namespace {

// Frames of one pixel that count how many of them are alive.
struct FrameCounts {
    std::mutex mutex;
    std::condition_variable changed;
    int made = 0;
    int alive = 0;
    int mostAlive = 0;
};

class CountedFrame final : public host::HeldOutput {
public:
    explicit CountedFrame(FrameCounts& counts) : counts_(counts), picture_(1, 1), rows_(picture_) {
        const std::lock_guard<std::mutex> lock(counts_.mutex);
        ++counts_.made;
        counts_.mostAlive = std::max(counts_.mostAlive, ++counts_.alive);
        counts_.changed.notify_all();
    }
    ~CountedFrame() override {
        const std::lock_guard<std::mutex> lock(counts_.mutex);
        --counts_.alive;
        counts_.changed.notify_all();
    }
    const host::PixelRows& rows() const override { return rows_; }

private:
    FrameCounts& counts_;
    host::Image picture_;
    host::PixelRows rows_;
};

struct Bound {
    int workers;
    int held;
};
void PrintTo(const Bound& bound, std::ostream* out) {
    *out << bound.workers << " workers, " << bound.held << " held";
}

class FramePipelineBound : public ::testing::TestWithParam<Bound> {};

// However slow the workers, the render thread is held back: it makes a frame only once the one before it has been
// taken, so at most `held` frames are ever alive besides the one it is handing over. The workers here finish a frame
// only once the render thread waits with the next one in hand (or has handed every frame), which a pipeline that
// took more frames than its bound would never make it do: its render thread would go on making frames.
TEST_P(FramePipelineBound, HoldsNoMoreFramesThanItsBound) {
    const auto [workers, held] = GetParam();
    constexpr int kFrames = 40;
    const int bound = held;
    FrameCounts counts;
    std::multiset<long> finished;
    {
        cli::FramePipeline pipeline(workers, held, [&](long index, const host::PixelRows&) {
            std::unique_lock<std::mutex> lock(counts.mutex);
            counts.changed.wait(lock, [&] { return counts.alive > bound || counts.made == kFrames; });
            finished.insert(index);
        });
        for (long index = 0; index < kFrames; ++index) {
            pipeline.hand(index, std::make_unique<CountedFrame>(counts));
        }
        pipeline.finishAll();
        EXPECT_EQ(counts.alive, 0);
    }
    EXPECT_EQ(counts.mostAlive, bound + 1);
    std::multiset<long> every;
    for (long index = 0; index < kFrames; ++index) every.insert(index);
    EXPECT_EQ(finished, every);
}

INSTANTIATE_TEST_SUITE_P(Bounds, FramePipelineBound,
                         ::testing::Values(Bound{1, 1}, Bound{4, 2}, Bound{3, 5}),
                         [](const auto& info) {
                             return std::to_string(info.param.workers) + "Workers" + std::to_string(info.param.held) +
                                    "Held";
                         });

// With no frame held at all, hand() returns once its frame is finished.
TEST(FramePipeline, WithNoRoomAFrameIsFinishedBeforeTheNextIsHandedOver) {
    std::atomic<long> finished{-1};
    cli::FramePipeline pipeline(3, 0, [&](long index, const host::PixelRows&) { finished.store(index); });
    FrameCounts counts;
    for (long index = 0; index < 10; ++index) {
        pipeline.hand(index, std::make_unique<CountedFrame>(counts));
        EXPECT_EQ(finished.load(), index);
    }
    pipeline.finishAll();
}

// The first failure is thrown on the render thread, by the hand() or finishAll() that follows it; frames still
// waiting are dropped unfinished, and every frame is released.
TEST(FramePipeline, AWorkersFailureEndsItOnTheRenderThread) {
    FrameCounts counts;
    std::atomic<int> calls{0};
    std::string thrown;
    {
        cli::FramePipeline pipeline(2, 3, [&](long index, const host::PixelRows&) {
            ++calls;
            if (index == 4) throw host::HostError("cannot write 'f_4.png': No space left on device");
        });
        try {
            for (long index = 0; index < 1000; ++index) pipeline.hand(index, std::make_unique<CountedFrame>(counts));
            pipeline.finishAll();
        } catch (const host::HostError& e) {
            thrown = e.what();
        }
        EXPECT_THROW(pipeline.finishAll(), host::HostError);  // it stays ended
    }
    EXPECT_EQ(thrown, "cannot write 'f_4.png': No space left on device");
    EXPECT_LT(calls.load(), 1000);
    EXPECT_EQ(counts.alive, 0);
}

// A render that fails on its own thread ends the pipeline without finishAll(): the frames waiting are released
// unfinished at once, the one being finished is finished, and the pipeline ends when it is.
TEST(FramePipeline, EndingWithoutFinishingDropsTheFramesWaiting) {
    FrameCounts counts;
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    bool taken = false;
    std::atomic<int> finished{0};
    auto pipeline = std::make_unique<cli::FramePipeline>(1, 4, [&](long, const host::PixelRows&) {
        {
            const std::lock_guard<std::mutex> lock(counts.mutex);
            taken = true;
            counts.changed.notify_all();
        }
        const std::lock_guard<std::mutex> wait(gate);
        ++finished;
    });
    for (long index = 0; index < 4; ++index) pipeline->hand(index, std::make_unique<CountedFrame>(counts));
    std::unique_lock<std::mutex> lock(counts.mutex);
    counts.changed.wait(lock, [&] { return taken; });  // the worker holds the first frame; three wait
    lock.unlock();
    std::thread ending([&] { pipeline.reset(); });
    lock.lock();
    counts.changed.wait(lock, [&] { return counts.alive == 1; });
    lock.unlock();
    closed.unlock();
    ending.join();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(counts.alive, 0);
}

TEST(FramePipeline, FramesHeldFitTheWorkersAndTheMemoryBound) {
    constexpr size_t kFloatPixel = 16;
    struct Case {
        int width, height, workers, held;
    };
    const Case cases[] = {
        {1920, 1080, 8, 9},  // as many as the workers take and one waiting
        {1920, 1080, 1, 2},
        {3840, 2160, 8, 3},  // 133 MB frames: three within the bound
        {7680, 4320, 8, 0},  // 531 MB frames: each finished before the next renders
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::heldFramesFor(size_t(c.width) * size_t(c.height) * kFloatPixel, c.workers), c.held)
            << c.width << " x " << c.height << ", " << c.workers << " workers";
    }
}

}  // namespace
