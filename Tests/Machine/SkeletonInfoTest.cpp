// The module's machine information: its state when created, one instance for all source files, and safe use
// from many threads at once (run also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <thread>

#include "MachineInfo.h"

const Machine::SkeletonInfo* instanceSeenByOtherUnit();

namespace {

void expectFresh(const Machine::SkeletonInfo& skeleton) {
    EXPECT_TRUE(skeleton.gpuInactive);
    EXPECT_FALSE(skeleton.cpuNoticeArmed);
    EXPECT_FALSE(skeleton.deviceLookedUp);
    const Machine::SystemInfo& info = *skeleton.info;
    for (const Machine::SharedText* text :
         {&info.deviceName, &info.gpuApi, &info.osVersion, &info.cpuOnlyWarning, &info.cpuOnlyHint}) {
        EXPECT_EQ(text->get(), "");
    }
}

TEST(SkeletonInfo, StartsWithNoGPUAndEmptyTexts) {
    expectFresh(Machine::SkeletonInfo::getInstance());
    EXPECT_EQ(&Machine::SkeletonInfo::getInstance(), instanceSeenByOtherUnit());

    const std::unique_ptr<Machine::SkeletonInfo> other = Machine::SkeletonInfo::createInstance();
    expectFresh(*other);
    other->info->gpuApi.set("OpenCL");
    other->gpuInactive = false;
    EXPECT_EQ(Machine::SkeletonInfo::getInstance().info->gpuApi.get(), "");
    EXPECT_TRUE(Machine::SkeletonInfo::getInstance().gpuInactive);
}

// Threads that start together create the instance, then write whole texts and flip flags while others read:
// every read sees one of the texts written, never a mixture, and all threads share one instance.
TEST(SkeletonInfo, ThreadsShareOneInstanceAndSeeWholeTexts) {
    const std::array<std::string, 2> names = {std::string(200, 'a'), std::string(300, 'b')};
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> tornReads{0};
    std::array<const Machine::SkeletonInfo*, kThreads> seen{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting > 0) std::this_thread::yield();
            Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
            seen[size_t(t)] = &skeleton;
            Machine::SystemInfo& info = *skeleton.info;
            for (int round = 0; round < kRounds; ++round) {
                if (t % 2 == 0) {
                    info.deviceName.set(names[size_t(round % 2)]);
                    info.cpuOnlyWarning.set(round % 3 ? names[0] : "");
                    skeleton.gpuInactive = round % 2 == 0;
                    skeleton.cpuNoticeArmed = !skeleton.cpuNoticeArmed;
                } else {
                    const std::string name = info.deviceName.get();
                    const std::string warning = info.cpuOnlyWarning.get();
                    const bool whole = (name.empty() || name == names[0] || name == names[1]) &&
                                       (warning.empty() || warning == names[0]);
                    if (!whole) ++tornReads;
                    if (skeleton.gpuInactive && skeleton.cpuNoticeArmed) info.osVersion.get();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(tornReads, 0);
    for (const Machine::SkeletonInfo* instance : seen) EXPECT_EQ(instance, &Machine::SkeletonInfo::getInstance());
}

}  // namespace
