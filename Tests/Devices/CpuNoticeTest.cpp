// The module's GPU state as the CPU renderer sees it: device set-up and set-down move the flags that decide when
// a CPU render posts the GPU-only notice (none while a device is set up; otherwise the first CPU render arms it and
// the next posts it). Each row is a sequence of host commands on a freshly loaded module: CTest runs each row in a
// process of its own, as the Windows form is not unloaded while its process lives.
#include <gtest/gtest.h>

#include "HostedEffect.h"
#include "Render/FrameRender.h"

namespace {
using qvtest::Form;
using qvtest::HostedEffect;

// Steps: 'C' a CPU render, 'S' a device set-up that succeeds, 'F' one the form refuses, 'U' one for a framework
// number outside the host's table, 'D' the set-down of device 0, 'N' a set-down of device 1, which has no GPU data.
struct NoticeRow {
    const char* name;
    const char* steps;
    const char* notices;  // per CPU render: '+' it posts the notice, '-' it does not
};

const NoticeRow kRows[] = {
    {"NoDeviceArmsThenPosts", "CC", "-+"},
    {"SetUpKeepsItAway", "SCCC", "---"},
    {"SetUpDisarmsAndSetDownLetsItComeBack", "CSDCC", "--+"},
    {"SetDownWithoutGPUDataTouchesNothing", "SNCC", "--"},
    // A set-up that fails leaves the flags as they were: the host renders on the CPU, and the notice says why.
    {"RefusedSetUpIsNoDevice", "CFCC", "-+-"},
    {"UnknownFrameworkIsNoDevice", "CUCC", "-+-"},
    {"RefusedSetUpLeavesTheEarlierDeviceActive", "SFCC", "--"},
    {"RefusedSetUpBeforeAnyCpuRenderLeavesItToArm", "FCC", "-+"},
};

struct NoticeCase {
    Form form;
    NoticeRow row;
};

void PrintTo(const NoticeCase& row, std::ostream* out) {
    *out << (row.form == Form::Windows ? "Windows " : "macOS ") << row.row.name;
}

class CpuNotice : public ::testing::TestWithParam<NoticeCase> {};

std::vector<NoticeCase> noticeCases() {
    std::vector<NoticeCase> cases;
    for (Form form : {Form::Windows, Form::MacOS}) {
        for (const NoticeRow& row : kRows) cases.push_back({form, row});
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Rows, CpuNotice, ::testing::ValuesIn(noticeCases()), [](const auto& info) {
    return std::string(info.param.form == Form::Windows ? "Windows" : "MacOS") + info.param.row.name;
});

TEST_P(CpuNotice, FollowsTheDeviceCommands) {
    const bool windows = GetParam().form == Form::Windows;
    // Windows: CUDA needs nothing at set-up and macOS refuses it; macOS: Metal, which Windows refuses.
    const PF_GPU_Framework usable = windows ? PF_GPU_Framework_CUDA : PF_GPU_Framework_METAL;
    const PF_GPU_Framework refused = windows ? PF_GPU_Framework_METAL : PF_GPU_Framework_CUDA;
    HostedEffect hosted(GetParam().form, usable);
    ASSERT_EQ(hosted.effect.paramsSetup(), PF_Err_NONE);
    const host::Image picture(4, 4);
    host::FrameSettings cpu;
    cpu.onGPU = false;

    std::string notices;
    for (const char* step = GetParam().row.steps; *step; ++step) {
        switch (*step) {
            case 'C': {
                const host::FrameResult frame = host::renderFrame(hosted.effect, picture, cpu);
                ASSERT_TRUE(frame.ok());
                const bool posted = !frame.returnMessage.empty();
                EXPECT_EQ(posted, (frame.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0);
                notices += posted ? '+' : '-';
                break;
            }
            case 'S':
                ASSERT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_NONE);
                break;
            case 'F':
            case 'U':
                hosted.app.gpu().useFramework(*step == 'F' ? refused : PF_GPU_Framework_NONE);
                ASSERT_EQ(hosted.effect.gpuDeviceSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
                hosted.app.gpu().useFramework(usable);
                break;
            case 'D':
                ASSERT_EQ(hosted.effect.gpuDeviceSetdown(), PF_Err_NONE);
                break;
            case 'N':
                ASSERT_EQ(hosted.effect.gpuData(1), nullptr);
                ASSERT_EQ(hosted.effect.gpuDeviceSetdown(1), PF_Err_NONE);
                break;
        }
    }
    EXPECT_EQ(notices, GetParam().row.notices);
    if (hosted.effect.gpuData()) {
        EXPECT_EQ(hosted.effect.gpuDeviceSetdown(), PF_Err_NONE);
    }
}

}  // namespace
