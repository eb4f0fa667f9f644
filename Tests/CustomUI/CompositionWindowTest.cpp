// The composition and layer windows, drawn by each form in the stand-in host: the CPU-only warning and its hint
// while a warning is set, nothing otherwise.
#include <gtest/gtest.h>

#include "AppliedEffect.h"
#include "DrawingExpectations.h"

namespace {
using host::HostMode;
using qvtest::AppliedEffect;
using qvtest::Form;

constexpr A_long kHostFlags = 0x40;  // out-flags the host sends, which these windows leave alone

class CompositionWindow : public ::testing::TestWithParam<qvtest::Setting> {
protected:
    host::EventResult draw(PF_WindowType window) {
        host::EventSettings settings;
        settings.window = window;
        settings.area = PF_EA_NONE;
        settings.outFlags = kHostFlags;
        const host::EventResult result = fx.sendEvent(settings);
        EXPECT_EQ(result.err, PF_Err_NONE);
        EXPECT_EQ(result.outFlags, kHostFlags);
        EXPECT_EQ(result.objectsUnreleased, 0);
        EXPECT_EQ(result.releaseMisuses, 0);
        EXPECT_EQ(fx.app.suites().outstanding(), 0);
        return result;
    }

    AppliedEffect fx{GetParam().form, GetParam().mode};
};
INSTANTIATE_TEST_SUITE_P(Settings, CompositionWindow, ::testing::ValuesIn(qvtest::allSettings()),
                         qvtest::settingName);

TEST_P(CompositionWindow, WithoutAWarningDrawsNothingAndMakesNothing) {
    for (PF_WindowType window : {PF_Window_COMP, PF_Window_LAYER}) {
        const host::EventResult result = draw(window);
        EXPECT_TRUE(result.drawn.empty());
        EXPECT_EQ(result.objectsMade, 0);
    }
    // The drawing was asked for all the same.
    EXPECT_EQ(fx.app.suites().acquisitions(kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2), 2);
    EXPECT_EQ(fx.app.suites().acquisitions(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1), 2);
}

TEST_P(CompositionWindow, ShowsTheWarningAndItsHintInRedUntilTheNextGPURender) {
    ASSERT_TRUE(fx.renderOnCPU().ok());
    EXPECT_TRUE(draw(PF_Window_COMP).drawn.empty());
    ASSERT_TRUE(fx.renderOnCPU().ok());

    const std::string hint = GetParam().mode == HostMode::Premiere
                                 ? "Go in File > Project Settings > General and select 'Mercury GPU Acceleration'"
                                 : "Go in File > Project Settings and select 'Mercury GPU Acceleration'";
    const std::vector<host::DrawnOperation> expected{
        qvtest::windowText(u"Quorvalline cannot render using CPU only.", 20.0f, 10.0f, 30.0f),
        qvtest::windowText(qvtest::utf16(hint), 14.0f, 10.0f, 44.0f)};
    for (PF_WindowType window : {PF_Window_COMP, PF_Window_LAYER}) {
        const host::EventResult result = draw(window);
        EXPECT_EQ(result.drawn, expected);
        EXPECT_EQ(result.objectsMade, 3);  // two fonts and one brush
    }

    if (GetParam().mode == HostMode::Premiere) return;  // Premiere Pro renders through its own GPU filter
    ASSERT_TRUE(fx.renderOnGPU().ok());
    EXPECT_TRUE(draw(PF_Window_COMP).drawn.empty());
}

}  // namespace
