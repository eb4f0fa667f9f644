// The About control in the effect panel, drawn by each form in the stand-in host: the dark box and the picture,
// the status line under it once a GPU render has named the device, the CPU-only warning in its place after CPU
// renders, and the events that draw nothing.
#include <gtest/gtest.h>

#include "AppliedEffect.h"
#include "DrawingExpectations.h"
#include "OpenCLDeviceName.h"

namespace {
using host::HostMode;
using qvtest::AppliedEffect;
using qvtest::Form;

class EffectPanel : public ::testing::TestWithParam<Form> {
protected:
    // Draws the About control and checks what every draw of it shares: the event is handled, and every object,
    // suite and lock the effect took is given back.
    host::EventResult drawHandled() {
        const long locks = fx.app.handles().totalLocks();
        host::EventResult result = fx.drawPanel();
        EXPECT_EQ(result.err, PF_Err_NONE);
        EXPECT_EQ(result.outFlags, PF_EO_HANDLED_EVENT);
        EXPECT_EQ(result.objectsUnreleased, 0);
        EXPECT_EQ(result.releaseMisuses, 0);
        EXPECT_EQ(fx.app.suites().outstanding(), 0);
        EXPECT_EQ(fx.app.handles().totalLocks(), locks);
        return result;
    }

    AppliedEffect fx{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Forms, EffectPanel, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return info.param == Form::Windows ? "Windows" : "MacOS"; });

TEST_P(EffectPanel, BeforeAnyRenderShowsTheBoxAndThePictureOnly) {
    const PF_LRect area = fx.aboutArea();
    ASSERT_EQ(area.bottom - area.top, 90);  // the 70-pixel picture and 20 for the status line
    const host::ImagePixels picture = fx.aboutPicture();
    EXPECT_EQ(picture.width, 250);
    EXPECT_EQ(picture.height, 70);

    const host::EventResult result = drawHandled();
    EXPECT_EQ(result.drawn, (std::vector<host::DrawnOperation>{qvtest::aboutBox(area, 250.0f),
                                                               qvtest::aboutPicture(picture, area)}));
    // The box brush, the control's path and the box's own path, the picture, and three fonts with their brushes.
    EXPECT_EQ(result.objectsMade, 10);
}

TEST_P(EffectPanel, AfterAGPURenderNamesTheDeviceAndItsFramework) {
    const qvtest::NamedGPU gpu("NVIDIA GeForce RTX 3080 Ti", "Apple M2 Pro");
    ASSERT_TRUE(fx.renderOnGPU().ok());
    const std::string device = GetParam() == Form::Windows ? "RTX 3080" : "Apple M2 Pro";

    const PF_LRect area = fx.aboutArea();
    const float baseline = float(area.top + 70 + 14);
    EXPECT_LT(baseline, float(area.bottom));
    const host::EventResult result = drawHandled();
    EXPECT_EQ(result.drawn, (std::vector<host::DrawnOperation>{
                                qvtest::aboutBox(area, 250.0f), qvtest::aboutPicture(fx.aboutPicture(), area),
                                qvtest::panelText(u"GPU:", qvtest::kLabelColor, float(area.left + 5), baseline),
                                qvtest::panelText(qvtest::utf16(device + " " + fx.frameworkName()),
                                                  qvtest::kDeviceColor, float(area.left + 32), baseline)}));
}

TEST_P(EffectPanel, AfterTwoCPURendersShowsTheWarningAloneUntilTheNextGPURender) {
    ASSERT_TRUE(fx.renderOnCPU().ok());
    EXPECT_EQ(qvtest::shapes(fx.drawPanel().drawn), (std::vector<std::string>{"box", "picture"}));
    ASSERT_TRUE(fx.renderOnCPU().ok());

    const PF_LRect area = fx.aboutArea();
    EXPECT_EQ(drawHandled().drawn,
              (std::vector<host::DrawnOperation>{
                  qvtest::aboutBox(area, 250.0f), qvtest::aboutPicture(fx.aboutPicture(), area),
                  qvtest::panelText(u"Quorvalline cannot render using CPU only.", qvtest::kWarningColor,
                                    float(area.left + 5), float(area.top + 84))}));

    ASSERT_TRUE(fx.renderOnGPU().ok());
    const std::vector<std::string> shown = qvtest::shapes(drawHandled().drawn);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2], "GPU:");
}

// With the stand-ins as they are by default, a supported macOS with this machine's GPU as its accelerator, the macOS
// form names that GPU after a Metal render.
TEST(MacEffectPanel, ByDefaultAMetalRenderNamesThisMachinesGPU) {
    AppliedEffect fx{Form::MacOS};
    ASSERT_TRUE(fx.renderOnGPU().ok());
    const std::vector<std::string> shown = qvtest::shapes(fx.drawPanel().drawn);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3], openCLDeviceName() + " Metal");
}

// Only draw events draw, and only for a control's area: the others answer 0, take no suite and leave the
// event's out-flags as the host sent them.
TEST_P(EffectPanel, OtherEventsAndAreasDrawNothing) {
    struct Case {
        PF_WindowType window;
        PF_EventType type;
        PF_EffectArea area;
    };
    std::vector<Case> cases;
    for (PF_EventType type : {PF_Event_NEW_CONTEXT, PF_Event_ACTIVATE, PF_Event_DO_CLICK, PF_Event_DRAG,
                              PF_Event_DEACTIVATE, PF_Event_CLOSE_CONTEXT, PF_Event_IDLE, PF_Event_ADJUST_CURSOR,
                              PF_Event_KEYDOWN, PF_Event_MOUSE_EXITED}) {
        for (PF_WindowType window : {PF_Window_EFFECT, PF_Window_COMP, PF_Window_LAYER}) {
            cases.push_back({window, type, PF_EA_CONTROL});
        }
    }
    cases.push_back({PF_Window_EFFECT, PF_Event_DRAW, PF_EA_PARAM_TITLE});
    cases.push_back({PF_Window_EFFECT, PF_Event_DRAW, PF_EA_NONE});

    const long drawSuiteTaken = fx.app.suites().acquisitions(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1);
    for (const Case& c : cases) {
        host::EventSettings settings;
        settings.window = c.window;
        settings.type = c.type;
        settings.area = c.area;
        settings.frame = fx.aboutArea();
        settings.outFlags = 0x40;
        const host::EventResult result = fx.sendEvent(settings);
        EXPECT_EQ(result.err, PF_Err_NONE) << c.window << " " << c.type << " " << c.area;
        EXPECT_EQ(result.outFlags, 0x40) << c.window << " " << c.type << " " << c.area;
        EXPECT_EQ(result.objectsMade, 0);
        EXPECT_TRUE(result.drawn.empty());
    }
    EXPECT_EQ(fx.app.suites().acquisitions(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1), drawSuiteTaken);
}

// A missing event record, or a draw event without its window's context, is an invalid index; any other event
// without a context draws nothing and is no error.
TEST_P(EffectPanel, AMissingEventRecordIsAnInvalidIndex) {
    struct Case {
        const char* name;
        bool record;
        PF_EventType type;
        PF_Err result;
    };
    const Case cases[] = {
        {"no record", false, PF_Event_DRAW, PF_Err_INVALID_INDEX},
        {"a draw without a context", true, PF_Event_DRAW, PF_Err_INVALID_INDEX},
        {"a click without a context", true, PF_Event_DO_CLICK, PF_Err_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_EventExtra extra{};
        extra.e_type = c.type;
        extra.effect_win.area = PF_EA_CONTROL;
        const size_t linesBefore = fx.log().size();
        EXPECT_EQ(fx.effect.send(PF_Cmd_EVENT, c.record ? &extra : nullptr), c.result);
        EXPECT_EQ(extra.evt_out_flags, PF_EO_NONE);
        const std::vector<std::string> log = fx.log();
        const std::vector<std::string> added(log.begin() + std::ptrdiff_t(linesBefore), log.end());
        if (c.result == PF_Err_NONE) {
            EXPECT_TRUE(added.empty());
            continue;
        }
        EXPECT_TRUE(qvtest::containsErrorLine(
            added, qvtest::errorLine("Quorvalline_UI_Handler.cpp", "HandleEvent", "Something wrong. Extra is MULL")));
        EXPECT_TRUE(qvtest::containsErrorLine(
            added, qvtest::errorLine("Quorvalline.cpp", "EffectMain", "PF_Cmd_EVENT. Code: PF_Err_INVALID_INDEX (513)")));
    }
}

}  // namespace
