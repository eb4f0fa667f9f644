/*
 * A bounded producer-consumer queue. hand() pushes frames under mutex_; workers pop them and run
 * finish_ outside the lock. held_ counts frames that are waiting or being finished, and changed_
 * wakes both sides. The first exception that Finish throws is kept in failure_. After that, frames
 * are dropped unfinished, and hand() and finishAll() rethrow it.
 */
#include "FramePipeline.h"

#include <algorithm>
#include <system_error>

namespace cli {
namespace {

constexpr size_t kHeldFramesBytes = size_t(400) << 20;

}  // namespace

int heldFramesFor(size_t frameBytes, int workers) {
    // With 8 MB frames and 4 workers this is min(52, 5) = 5; with 531 MB frames 400 MiB holds
    // none, so it gives 0.
    return int(std::min(kHeldFramesBytes / std::max<size_t>(frameBytes, 1), size_t(std::max(workers, 1) + 1)));
}

FramePipeline::FramePipeline(int workers, int heldFrames, Finish finish)
    : heldFrames_(std::max(heldFrames, 0)), finish_(std::move(finish)) {
    try {
        // Threads already started are kept if a later one cannot start, so workers_ may hold fewer
        // than asked, or none.
        for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // A process short of threads or memory goes on with the workers it has, or with none.
    }
}

FramePipeline::~FramePipeline() {
    std::deque<Handed> dropped;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Frames still waiting are taken out under the lock, so workers find an empty queue and
        // return.
        dropped.swap(waiting_);
    }
    changed_.notify_all();
    dropped.clear();  // released at once, not after the frames being finished
    for (std::thread& worker : workers_) worker.join();
}

void FramePipeline::throwFailure() {
    if (failure_) std::rethrow_exception(failure_);
}

void FramePipeline::hand(long index, std::unique_ptr<host::HeldOutput> frame) {
    if (workers_.empty()) {
        // With no worker thread, the frame is finished on the caller's thread before hand()
        // returns.
        finish_(index, frame->rows());
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // At least one frame is let in even when heldFrames_ is 0, since the frame must reach a
    // worker.
    changed_.wait(lock, [this] { return failure_ || held_ < std::max(heldFrames_, 1); });
    throwFailure();
    waiting_.push_back(Handed{index, std::move(frame)});
    ++held_;
    changed_.notify_all();
    if (heldFrames_ == 0) {
        // With no room at all, the caller waits until the worker has finished this frame.
        changed_.wait(lock, [this] { return failure_ || held_ == 0; });
        throwFailure();
    }
}

void FramePipeline::finishAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for held_ to reach 0 even after a failure, since workers still count down frames they
    // drop.
    changed_.wait(lock, [this] { return held_ == 0; });
    throwFailure();
}

void FramePipeline::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        Handed handed = std::move(waiting_.front());
        waiting_.pop_front();
        // Once the pipeline has failed, later frames are popped and released without being
        // finished.
        const bool ended = failure_ != nullptr;
        lock.unlock();
        std::exception_ptr failed;
        if (!ended) {
            try {
                finish_(handed.index, handed.frame->rows());
            } catch (...) {
                failed = std::current_exception();
            }
        }
        handed.frame.reset();  // the frame's memory goes before another frame may come
        lock.lock();
        // Only the first exception is kept; later ones are discarded.
        if (failed && !failure_) failure_ = failed;
        --held_;
        changed_.notify_all();
    }
}

}  // namespace cli
