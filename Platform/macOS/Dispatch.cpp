/*
 * Runs dispatch_apply_f work on fixed thread pools, one pool per priority identifier. A call
 * queues a shared job, then works on it itself alongside the pool's workers. Each index is claimed
 * once through an atomic counter, and the caller blocks until a second counter shows every index
 * has finished. Workers serve only the job at the front of the pool's deque and drop it once all
 * its indices are claimed, so jobs from concurrent calls are taken in order.
 */
#include "Dispatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A global queue is a pool of worker threads, one per processor, started on first use. apply hands the pool one
// job whose indices the workers (and the calling thread) take in turn until none is left.
struct QvDispatchQueue {
    explicit QvDispatchQueue(unsigned workers) {
        for (unsigned i = 0; i < workers; ++i) threads.emplace_back([this] { work(); });
    }
    // The stopping flag is set under the pool mutex, so a worker between its predicate check and
    // its wait still sees it. Workers leave even if jobs remain.
    ~QvDispatchQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads) thread.join();
    }

    struct Apply {
        size_t iterations;
        void* context;
        void (*function)(void*, size_t);
        // next is the next unclaimed index and may run past iterations, since every claim compares
        // with <. done counts finished calls.
        std::atomic<size_t> next{0};
        std::atomic<size_t> done{0};
        std::mutex mutex;
        std::condition_variable finished;

        // Runs indices until none is left; true when this call ran the last one.
        void runAvailable() {
            for (size_t index; (index = next.fetch_add(1)) < iterations;) {
                function(context, index);
                // Only the call that finishes the last index notifies. It holds the job mutex so
                // apply cannot check done and then miss the signal.
                if (done.fetch_add(1) + 1 == iterations) {
                    std::lock_guard<std::mutex> lock(mutex);
                    finished.notify_all();
                }
            }
        }
    };

    void apply(size_t iterations, void* context, void (*function)(void*, size_t)) {
        if (iterations == 0) return;
        // Shared so that a worker still holding the job after apply returns keeps it alive.
        auto job = std::make_shared<Apply>();
        job->iterations = iterations;
        job->context = context;
        job->function = function;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(job);
        }
        wake.notify_all();
        // The caller claims indices too, so the job completes even when every worker is busy.
        job->runAvailable();
        std::unique_lock<std::mutex> lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done.load() == iterations; });
    }

private:
    void work() {
        for (;;) {
            std::shared_ptr<Apply> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = jobs.front();
                // Exhausted jobs are dropped here; jobs behind the front wait until it is
                // exhausted.
                if (job->next.load() >= job->iterations) {
                    jobs.pop_front();  // every index has been taken
                    continue;
                }
            }
            job->runAvailable();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Apply>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

namespace {
// hardware_concurrency may report 0, so at least one worker is started.
unsigned processors() { return std::max(1u, std::thread::hardware_concurrency()); }
QvDispatchQueue* highQueue() {
    static QvDispatchQueue queue(processors());
    return &queue;
}
QvDispatchQueue* defaultQueue() {
    static QvDispatchQueue queue(processors());
    return &queue;
}
QvDispatchQueue* lowQueue() {
    static QvDispatchQueue queue(processors());
    return &queue;
}
}  // namespace

extern "C" dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long) {
    // Flags are ignored. Any positive identifier maps to the high pool and any negative one to the
    // low pool. The three pools have the same size and are separate from one another.
    if (identifier > 0) return highQueue();
    if (identifier < 0) return lowQueue();
    return defaultQueue();
}

extern "C" void dispatch_apply_f(size_t iterations, dispatch_queue_t queue, void* context,
                                 void (*work)(void*, size_t)) {
    // A null queue falls back to the default pool.
    if (!queue) queue = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
    queue->apply(iterations, context, work);
}
