// The host's CPU worlds when memory runs out: the effect is given no world (and then the code for it), never an
// exception thrown through its callback. The allocation runs in a child process whose memory is capped.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Render/CpuWorlds.h"

namespace {

TEST(CpuWorlds, AWorldThereIsNoMemoryForIsNull) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit cap{rlim_t(256) << 20, rlim_t(256) << 20};
        setrlimit(RLIMIT_AS, &cap);
        host::CpuWorlds worlds;
        const bool tooLarge = worlds.create(8192, 8192, 16, PF_PixelFormat_ARGB128, 0) == nullptr;  // 1 GiB
        const bool beyondCounting = worlds.create(1 << 30, 1 << 30, 16, PF_PixelFormat_ARGB128, 0) == nullptr;
        const bool small = worlds.create(64, 64, 16, PF_PixelFormat_ARGB128, 0) != nullptr;
        _exit(tooLarge && beyondCounting && small && worlds.alive() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
