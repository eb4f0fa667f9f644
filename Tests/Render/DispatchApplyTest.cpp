// The stand-in of Grand Central Dispatch's apply that the macOS form's CPU row loop runs on: every index once,
// indices really at the same time, and the caller back only when all of them have run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Dispatch.h"

namespace {

struct Counts {
    std::vector<std::atomic<int>> runs;
    explicit Counts(size_t n) : runs(n) {}
};

void count(void* context, size_t index) { ++static_cast<Counts*>(context)->runs[index]; }

TEST(DispatchApply, RunsEveryIndexOnceAndReturnsWhenAllHaveRun) {
    for (const long priority :
         {DISPATCH_QUEUE_PRIORITY_DEFAULT, DISPATCH_QUEUE_PRIORITY_HIGH, DISPATCH_QUEUE_PRIORITY_LOW}) {
        for (const size_t iterations : {size_t(0), size_t(1), size_t(7), size_t(1000)}) {
            Counts counts(iterations);
            dispatch_apply_f(iterations, dispatch_get_global_queue(priority, 0), &counts, count);
            for (size_t i = 0; i < iterations; ++i) EXPECT_EQ(counts.runs[i].load(), 1) << i;
        }
    }
}

// Two indices that each wait for the other to have started finish only when they run at the same time. The
// wait is bounded so that a loop running them one after the other fails instead of hanging.
struct Meeting {
    std::mutex mutex;
    std::condition_variable arrived;
    int present = 0;
    std::atomic<int> met{0};
};

void meet(void* context, size_t) {
    auto* meeting = static_cast<Meeting*>(context);
    std::unique_lock<std::mutex> lock(meeting->mutex);
    ++meeting->present;
    meeting->arrived.notify_all();
    if (meeting->arrived.wait_for(lock, std::chrono::seconds(30), [&] { return meeting->present >= 2; })) {
        ++meeting->met;
    }
}

TEST(DispatchApply, RunsIndicesAtTheSameTime) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
    Meeting meeting;
    dispatch_apply_f(2, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), &meeting, meet);
    EXPECT_EQ(meeting.met.load(), 2);
}

// Callers on several threads share the queue's workers; each gets all of its own indices.
TEST(DispatchApply, CallersOnSeveralThreadsEachGetTheirIndices) {
    constexpr int kCallers = 8;
    constexpr size_t kIterations = 200;
    std::vector<std::unique_ptr<Counts>> counts;
    for (int c = 0; c < kCallers; ++c) counts.push_back(std::make_unique<Counts>(kIterations));
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            dispatch_apply_f(kIterations, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                             counts[size_t(c)].get(), count);
        });
    }
    for (std::thread& caller : callers) caller.join();
    for (const auto& perCaller : counts) {
        for (size_t i = 0; i < kIterations; ++i) EXPECT_EQ(perCaller->runs[i].load(), 1);
    }
}

}  // namespace
