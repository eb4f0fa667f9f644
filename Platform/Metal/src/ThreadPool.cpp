/*
 * Runs parallelFor jobs on one process-wide pool of helper threads plus the calling thread. run
 * publishes a job under mutex_ and bumps generation_ to wake the helpers. Every participating
 * thread then claims indices from the atomic next_ until count_ is reached.
 */
#include "ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qvmetal {
namespace {

class ThreadPool {
public:
    ThreadPool() {
        // max covers hardware_concurrency returning 0. With 8 cores there are 7 helpers; with 1
        // core there are none, and the caller does all the work.
        const unsigned helpers = std::max(1u, std::thread::hardware_concurrency()) - 1;
        for (unsigned i = 0; i < helpers; ++i) workers_.emplace_back([this] { work(); });
    }

    void run(std::size_t count, const std::function<void(std::size_t)>& body) {
        // Serialises whole jobs, so one job's body_, count_ and next_ are never overwritten while
        // another job is running.
        std::lock_guard<std::mutex> job(jobMutex_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            body_ = &body;
            count_ = count;
            next_ = 0;
            // Counts only helpers. Each helper decrements it once per generation, whether or not
            // it claimed any index.
            busy_ = workers_.size();
            ++generation_;
        }
        wake_.notify_all();
        drain();
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits until every helper has left drain, so body, which the caller owns, is no longer
        // used when run returns.
        done_.wait(lock, [this] { return busy_ == 0; });
        body_ = nullptr;
    }

private:
    void drain() {
        // fetch_add gives each index to exactly one thread. A helper that wakes late finds next_
        // at or past count_ and does nothing.
        for (std::size_t i; (i = next_.fetch_add(1)) < count_;) (*body_)(i);
    }

    void work() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Comparing generations instead of testing a flag means each helper joins each job
                // once and ignores spurious wakeups.
                wake_.wait(lock, [&] { return generation_ != seen; });
                seen = generation_;
            }
            drain();
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::mutex jobMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* body_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::size_t busy_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body) {
    // Never destroyed: its threads wait for work until the process ends.
    static ThreadPool* pool = new ThreadPool;
    pool->run(count, body);
}

}  // namespace qvmetal
