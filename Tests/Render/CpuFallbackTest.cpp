// The CPU fallback through both forms in the stand-in host: the dimmed copy at 8, 16 and 32 bits, the GPU-only
// notice and how GPU devices and GPU renders move it, the hint of each host, and the formats it cannot render.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "MacStandIn.h"
#include "RenderSupport.h"
#include "Win32StandIn.h"

namespace qvtest {
namespace {

const std::string kAfterEffectsNotice =
    "Wrong Settings for GPU Acceleration\n\nSorry, the current version of the plugin only supports GPU acceleration. "
    "Go in File > Project Settings and select 'Mercury GPU Acceleration'";
const std::string kPremiereNotice =
    "Wrong Settings for GPU Acceleration\n\nSorry, the current version of the plugin only supports GPU acceleration. "
    "Go in File > Project Settings > General and select 'Mercury GPU Acceleration'";

host::FrameSettings onCpu(int depth = 32) {
    host::FrameSettings settings;
    settings.onGPU = false;
    settings.cpuDepth = depth;
    return settings;
}

class CpuFallback : public ::testing::TestWithParam<Setting> {
protected:
    RenderingEffect rendering{GetParam().form, GetParam().mode};
};

// Red, green and blue halved, alpha kept, in each depth's own units.
TEST_P(CpuFallback, WritesTheInputDimmedAtEachDepth) {
    struct Case {
        int depth;
        std::array<float, 4> input, output;  // straight red, green, blue, alpha
    };
    const Case cases[] = {
        {8, {255 / 255.0f, 1 / 255.0f, 128 / 255.0f, 200 / 255.0f}, {127 / 255.0f, 0.0f, 64 / 255.0f, 200 / 255.0f}},
        {16, {1.0f, 32767 / 32768.0f, 1 / 32768.0f, 1.0f}, {16384 / 32768.0f, 16383 / 32768.0f, 0.0f, 1.0f}},
        {32, {1.5f, -0.2f, 0.25f, 0.3f}, {0.75f, -0.1f, 0.125f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const auto [r, g, b, a] = c.input;
        const host::FrameResult result = rendering.render(filled(3, 2, r, g, b, a), onCpu(c.depth));
        ASSERT_EQ(result.render, PF_Err_NONE);
        const auto [dr, dg, db, da] = c.output;
        EXPECT_TRUE(picturesMatch(result.output, filled(3, 2, dr, dg, db, da), 0.0f));
    }
    EXPECT_EQ(rendering.app.cpuWorlds().alive(), 0u);
}

// The loop reads the input only where it has pixels; what it does not reach of the output stays transparent.
TEST_P(CpuFallback, InputOfAnotherSizeIsCopiedWhereItReaches) {
    const host::Image card = testCard(6, 5);
    host::Image dimmed = card;
    for (size_t i = 0; i < dimmed.rgba.size(); ++i) {
        if (i % 4 != 3) dimmed.rgba[i] = float(double(card.rgba[i]) * 0.5);
    }
    struct Case {
        const char* name;
        int inputWidth, inputHeight, layerWidth, layerHeight;
    };
    for (const Case& c : {Case{"smaller", 3, 2, 5, 4}, Case{"larger", 6, 5, 4, 3}}) {
        SCOPED_TRACE(c.name);
        host::FrameSettings settings = onCpu();
        settings.layerWidth = c.layerWidth;
        settings.layerHeight = c.layerHeight;
        const host::FrameResult result = rendering.render(placed(card, c.inputWidth, c.inputHeight, 0, 0), settings);
        ASSERT_EQ(result.render, PF_Err_NONE);
        const host::Image expected =
            placed(placed(dimmed, c.inputWidth, c.inputHeight, 0, 0), c.layerWidth, c.layerHeight, 0, 0);
        EXPECT_TRUE(picturesMatch(result.output, expected, 0.0f));
    }
}

// The first CPU render arms the notice, the second posts it with the host's hint, later ones add nothing.
TEST_P(CpuFallback, SecondRenderPostsTheNoticeWithTheHostsHint) {
    const std::string& notice = GetParam().mode == host::HostMode::Premiere ? kPremiereNotice : kAfterEffectsNotice;
    EXPECT_EQ(notice.size(), GetParam().mode == host::HostMode::Premiere ? 187u : 177u);
    const host::Image input = filled(2, 2, 0.5f, 0.5f, 0.5f, 1.0f);
    const host::FrameResult first = rendering.render(input, onCpu());
    const host::FrameResult second = rendering.render(input, onCpu());
    const host::FrameResult third = rendering.render(input, onCpu());
    for (const host::FrameResult* result : {&first, &second, &third}) EXPECT_EQ(result->render, PF_Err_NONE);
    EXPECT_EQ(first.returnMessage, "");
    EXPECT_FALSE(first.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(second.returnMessage, notice);
    EXPECT_TRUE(second.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(third.returnMessage, "");
    EXPECT_FALSE(third.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_TRUE(picturesMatch(second.output, first.output, 0.0f));  // the notice does not stop the copy
}

// Formats the fallback cannot render end with 516 and their depth in the log; a failed format query of the World
// suite leaves After Effects without a format, while Premiere Pro renders with its own suite's answer.
TEST_P(CpuFallback, FormatsWithoutARenderableDepth) {
    const bool premiere = GetParam().mode == host::HostMode::Premiere;
    struct Case {
        const char* name;
        bool inPremiere;
        std::optional<PrPixelFormat> premiereFormat;
        bool worldSuiteFails;
        PF_Err result;
        const char* line;
    };
    const Case cases[] = {
        {"10-bit v210", true, PF_FourCC("v210"), false, PF_Err_BAD_CALLBACK_PARAM, "Wrong bitdepth: 10"},
        {"12-bit @PQ2", true, PF_FourCC("@PQ2"), false, PF_Err_BAD_CALLBACK_PARAM, "Wrong bitdepth: 12"},
        {"World suite fails", true, std::nullopt, true, PF_Err_OUT_OF_MEMORY, nullptr},
        {"World suite fails", false, std::nullopt, true, PF_Err_BAD_CALLBACK_PARAM, "Wrong bitdepth: 0"},
    };
    const host::Image input = filled(2, 2, 0.5f, 0.25f, 1.0f, 1.0f);
    for (const Case& c : cases) {
        if (c.inPremiere != premiere) continue;
        SCOPED_TRACE(c.name);
        rendering.app.faults().clear();
        if (c.worldSuiteFails) rendering.app.faults().fail("PF_GetPixelFormat", PF_Err_OUT_OF_MEMORY);
        host::FrameSettings settings = onCpu();
        settings.premiereFormat = c.premiereFormat;
        const host::FrameResult result = rendering.render(input, settings);
        EXPECT_EQ(result.render, c.result);
        const bool rendered = !c.line;
        const host::Image expected = rendered ? filled(2, 2, 0.25f, 0.125f, 0.5f, 1.0f) : host::Image(2, 2);
        EXPECT_TRUE(picturesMatch(result.output, expected, 0.0f));
        if (c.line) {
            EXPECT_TRUE(containsErrorLine(rendering.log(), errorLine("Quorvalline_CPU.cpp", "RenderCPU", c.line)));
        }
    }
}

// A host without the suites the fallback needs: the scoped holder's message and 13, and the input is given back.
TEST_P(CpuFallback, MissingSuiteEndsTheRenderWithTheInputCheckedIn) {
    std::vector<std::pair<const char*, int32_t>> suites = {{kPFWorldSuite, kPFWorldSuiteVersion2}};
    if (GetParam().mode == host::HostMode::Premiere) {
        suites.push_back({kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1});
    }
    for (const auto& [name, version] : suites) {
        SCOPED_TRACE(name);
        rendering.app.suites().restoreAll();
        rendering.app.suites().withhold(name, version);
        const int checkinsBefore = rendering.app.faults().calls("checkin_layer_pixels");
        const host::FrameResult result = rendering.render(filled(2, 2, 0.5f, 0.5f, 0.5f, 1.0f), onCpu());
        EXPECT_EQ(result.render, A_Err_MISSING_SUITE);
        EXPECT_EQ(result.returnMessage, "Not able to acquire AEFX Suite.");
        EXPECT_TRUE(result.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        EXPECT_EQ(rendering.app.faults().calls("checkin_layer_pixels"), checkinsBefore + 1);
        EXPECT_EQ(rendering.app.cpuWorlds().alive(), 0u);
    }
    rendering.app.suites().restoreAll();
    EXPECT_EQ(rendering.app.suites().outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, CpuFallback, ::testing::ValuesIn(allSettings()), settingName);

// The notice as GPU devices come and go and GPU frames render, in After Effects. Events: C a CPU render, S a GPU
// device set up, G a GPU render, D the device set down. For each C the script says whether it posts the notice.
struct NoticeScript {
    const char* name;
    const char* events;
    const char* posts;  // one character per C: P posts, - does not
};

const NoticeScript kNoticeScripts[] = {
    {"ArmsThenPostsOnce", "CCC", "-P-"},
    {"NeverWhileADeviceIsSetUp", "SCCCD", "---"},
    {"ADeviceSetDownCountsAsNone", "SDCC", "-P"},
    {"GpuRenderTakesTheWarningAwayAndSetUpDisarms", "CCSGDCC", "-P-P"},
    {"WithoutAGpuRenderTheWarningStays", "CCSDCC", "-P--"},
    {"SetUpDisarmsTheNotice", "CSCDCC", "---P"},
};

class CpuNotice : public ::testing::TestWithParam<std::tuple<Form, NoticeScript>> {};

TEST_P(CpuNotice, FollowsGpuDevicesAndGpuRenders) {
    const auto& [form, script] = GetParam();
    RenderingEffect rendering(form);
    const host::Image input = filled(4, 4, 0.5f, 0.5f, 0.5f, 1.0f);
    std::string posts;
    for (const char* event = script.events; *event; ++event) {
        switch (*event) {
            case 'C': {
                const host::FrameResult result = rendering.render(input, onCpu());
                EXPECT_EQ(result.render, PF_Err_NONE);
                posts += result.returnMessage == kAfterEffectsNotice ? 'P' : '-';
                break;
            }
            case 'S':
                ASSERT_EQ(rendering.setUpDevice(gpuFrameworkOf(form)), PF_Err_NONE);
                break;
            case 'G':
                EXPECT_EQ(rendering.render(input).render, PF_Err_NONE);
                break;
            case 'D':
                EXPECT_EQ(rendering.setDownDevice(), PF_Err_NONE);
                break;
        }
    }
    EXPECT_EQ(posts, script.posts);
}

// A device whose lookup finds no name (an adapter without a description, a machine without accelerator entries)
// is looked up by the first GPU frame only, and again by the first after the CPU notice.
class DeviceLookup : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        if (GetParam() == Form::Windows) {
            qvWin32SetAdapter("driver.dll", "", "\\\\.\\DISPLAY1");
        } else {
            qvMacSetOperatingSystemVersion(14, 2, 1);
            qvMacClearAccelerators();
        }
    }
    void TearDown() override {
        qvWin32DescribeThisMachine();
        qvMacDescribeThisMachine();
    }
    long lookups() {
        const std::vector<std::string> lines = rendering.log();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("KWT :: GPU: ", 0) == 0;
        });
    }
    RenderingEffect rendering{GetParam()};
};

TEST_P(DeviceLookup, ANamelessDeviceIsLookedUpOnceUntilTheNotice) {
    const host::Image input = filled(4, 4, 0.5f, 0.5f, 0.5f, 1.0f);
    ASSERT_EQ(rendering.setUpDevice(gpuFrameworkOf(GetParam())), PF_Err_NONE);
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(rendering.render(input).render, PF_Err_NONE);
    EXPECT_EQ(lookups(), 1);
    const std::vector<std::string> log = rendering.log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("KWT :: GPU: , OS: ", 0) == 0;
    })) << "the lookup found no name";

    ASSERT_EQ(rendering.setDownDevice(), PF_Err_NONE);
    EXPECT_EQ(rendering.render(input, onCpu()).returnMessage, "");
    EXPECT_EQ(rendering.render(input, onCpu()).returnMessage, kAfterEffectsNotice);
    ASSERT_EQ(rendering.setUpDevice(gpuFrameworkOf(GetParam())), PF_Err_NONE);
    for (int frame = 0; frame < 2; ++frame) ASSERT_EQ(rendering.render(input).render, PF_Err_NONE);
    EXPECT_EQ(lookups(), 2);
}

INSTANTIATE_TEST_SUITE_P(BothForms, DeviceLookup, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return formName(info.param); });

INSTANTIATE_TEST_SUITE_P(Scripts, CpuNotice,
                         ::testing::Combine(::testing::Values(Form::Windows, Form::MacOS),
                                            ::testing::ValuesIn(kNoticeScripts)),
                         [](const auto& info) {
                             return formName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace qvtest
