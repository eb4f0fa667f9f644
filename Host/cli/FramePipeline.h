// Frames on their way from the plug-in to their files. The render thread hands each rendered frame over as it
// comes; worker threads finish them (convert, encode, stage), several at once. At most `heldFrames` frames are held
// at a time, so memory stays flat however many frames a render has: hand() waits for room, and with no room at all
// (0) it waits until its frame is finished. Where no worker thread can be started, hand() finishes its frame itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Render/FrameRender.h"

namespace cli {

// How many rendered frames of `frameBytes` bytes a pipeline with `workers` workers holds at most: as many as the
// workers take and one waiting, within 400 MiB. None for larger frames: 8K float frames (531 MB) are each finished
// before the next renders, so that a render holds at most three of them at once (its input, its output, and
// Premiere Pro's output slot).
int heldFramesFor(size_t frameBytes, int workers);

class FramePipeline {
public:
    // Finishes the frame at `index`; runs on a worker thread, for several frames at once. What it throws ends the
    // pipeline.
    using Finish = std::function<void(long index, const host::PixelRows& pixels)>;

    FramePipeline(int workers, int heldFrames, Finish finish);
    // Without finishAll(): the frames not finished yet are dropped unfinished.
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Hands frame `index` over once there is room for it. Throws what a worker's Finish threw (the first of it)
    // instead, once the pipeline has ended.
    void hand(long index, std::unique_ptr<host::HeldOutput> frame);
    // Waits until every frame handed over is finished; throws as hand() does.
    void finishAll();

private:
    struct Handed {
        long index;
        std::unique_ptr<host::HeldOutput> frame;
    };
    void work();
    void throwFailure();  // under the lock

    const int heldFrames_;
    const Finish finish_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Handed> waiting_;
    int held_ = 0;  // waiting or being finished
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};

}  // namespace cli
