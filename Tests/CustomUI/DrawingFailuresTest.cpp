// Draw events that go wrong, in each form through the stand-in host: a host call failing at each step, a suite
// the host lacks, a context without a drawing, and a device name that is not UTF-8. The first failure is the
// event's result, later drawing is skipped, and whatever was taken is given back.
#include <gtest/gtest.h>

#include "AppliedEffect.h"
#include "DrawingExpectations.h"

namespace {
using qvtest::AppliedEffect;
using qvtest::Form;

constexpr PF_Err kFault = PF_Err_OUT_OF_MEMORY;  // what a failing host call answers
constexpr A_long kHostFlags = 0x40;

struct Failure {
    const char* call;
    int nthCall;  // within the event
    PF_Err result;
    std::vector<std::string> drawn;  // the device line's second text as "device"
    long unreleased;                 // objects the host kept because their release failed
};

std::ostream& operator<<(std::ostream& out, const Failure& f) { return out << f.call << " #" << f.nthCall; }

class DrawingFailures : public ::testing::TestWithParam<Form> {
protected:
    host::EventResult send(PF_WindowType window, bool givesReference = true) {
        host::EventSettings settings;
        settings.window = window;
        settings.frame = fx.aboutArea();
        settings.outFlags = kHostFlags;
        settings.givesDrawingReference = givesReference;
        const long locks = fx.app.handles().totalLocks();
        const host::EventResult result = fx.sendEvent(settings);
        EXPECT_EQ(result.releaseMisuses, 0);
        EXPECT_EQ(fx.app.suites().outstanding(), 0);
        EXPECT_EQ(fx.app.handles().totalLocks(), locks);
        return result;
    }

    // Each failure on its own, on the same effect: its result, what was still drawn, what was given back.
    void expectFailures(PF_WindowType window, const std::vector<Failure>& failures, const std::string& device) {
        for (const Failure& failure : failures) {
            fx.app.faults().fail(failure.call, kFault, failure.nthCall, 1);
            const host::EventResult result = send(window);
            fx.app.faults().clear();
            EXPECT_EQ(result.err, failure.result) << failure;
            std::vector<std::string> drawn = qvtest::shapes(result.drawn);
            for (std::string& shape : drawn) {
                if (shape == device) shape = "device";
            }
            EXPECT_EQ(drawn, failure.drawn) << failure;
            EXPECT_EQ(result.objectsUnreleased, failure.unreleased) << failure;
            const bool handled = window == PF_Window_EFFECT && failure.result == PF_Err_NONE;
            EXPECT_EQ(result.outFlags, handled ? PF_EO_HANDLED_EVENT : kHostFlags) << failure;
        }
    }

    bool logHas(const std::string& function, const std::string& text) {
        return qvtest::containsErrorLine(fx.log(), qvtest::errorLine("Quorvalline_UI_Handler.cpp", function, text));
    }

    AppliedEffect fx{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Forms, DrawingFailures, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return info.param == Form::Windows ? "Windows" : "MacOS"; });

TEST_P(DrawingFailures, EachStepOfTheEffectPanel) {
    const qvtest::NamedGPU gpu("NVIDIA GeForce RTX 3080 Ti", "Apple M2 Pro");
    ASSERT_TRUE(fx.renderOnGPU().ok());
    const std::string device = (GetParam() == Form::Windows ? "RTX 3080 " : "Apple M2 Pro ") + fx.frameworkName();
    const std::vector<std::string> all{"box", "picture", "GPU:", "device"};
    const std::vector<std::string> none;
    // Objects are made in this order: the box brush (brush 1), the control's path (path 1), the box's path (path
    // 2), the picture, then the label, device and warning fonts (fonts 1 to 3), each followed by its brush
    // (brushes 2 to 4). Releases: the box's path, the picture, then the fonts' brushes and fonts from the last.
    expectFailures(PF_Window_EFFECT,
                   {
                       {"DRAWBOT_DrawbotSuite1::GetSupplier", 1, kFault, none, 0},
                       {"DRAWBOT_DrawbotSuite1::GetSurface", 1, kFault, none, 0},
                       // The box is left out and the rest drawn.
                       {"DRAWBOT_SupplierSuite1::NewBrush", 1, PF_Err_NONE, {"picture", "GPU:", "device"}, 0},
                       {"DRAWBOT_SupplierSuite1::NewPath", 2, PF_Err_NONE, {"picture", "GPU:", "device"}, 0},
                       {"DRAWBOT_PathSuite1::AddRect", 1, PF_Err_NONE, {"picture", "GPU:", "device"}, 0},
                       {"DRAWBOT_SurfaceSuite2::FillPath", 1, PF_Err_NONE, {"picture", "GPU:", "device"}, 0},
                       // The control's own path is never drawn with.
                       {"DRAWBOT_SupplierSuite1::NewPath", 1, PF_Err_NONE, all, 0},
                       {"DRAWBOT_SupplierSuite1::NewImageFromBuffer", 1, kFault, {"box"}, 0},
                       // Pixels that cannot be locked: drawn as without a picture, no image asked for.
                       {"host_lock_handle", 2, PF_Err_NONE, {"box", "GPU:", "device"}, 0},
                       {"DRAWBOT_SurfaceSuite2::DrawImage", 1, kFault, {"box"}, 0},
                       // A font or brush that could not be made fails the text drawn with it, in the host.
                       {"DRAWBOT_SupplierSuite1::NewDefaultFont", 1, PF_Err_BAD_CALLBACK_PARAM, {"box", "picture"}, 0},
                       {"DRAWBOT_SupplierSuite1::NewBrush", 2, PF_Err_BAD_CALLBACK_PARAM, {"box", "picture"}, 0},
                       {"DRAWBOT_SupplierSuite1::NewDefaultFont", 2, PF_Err_BAD_CALLBACK_PARAM,
                        {"box", "picture", "GPU:"}, 0},
                       {"DRAWBOT_SupplierSuite1::NewBrush", 3, PF_Err_BAD_CALLBACK_PARAM,
                        {"box", "picture", "GPU:"}, 0},
                       {"DRAWBOT_SupplierSuite1::NewDefaultFont", 3, PF_Err_NONE, all, 0},
                       {"DRAWBOT_SurfaceSuite2::DrawString", 1, kFault, {"box", "picture"}, 0},
                       {"DRAWBOT_SurfaceSuite2::DrawString", 2, kFault, {"box", "picture", "GPU:"}, 0},
                       // Only the picture's release counts; the others' results are dropped.
                       {"DRAWBOT_SupplierSuite1::ReleaseObject", 1, PF_Err_NONE, all, 1},
                       {"DRAWBOT_SupplierSuite1::ReleaseObject", 2, kFault, all, 1},
                       // A font whose brush is not given back still gives back its font.
                       {"DRAWBOT_SupplierSuite1::ReleaseObject", 3, PF_Err_NONE, all, 1},
                       {"DRAWBOT_SupplierSuite1::ReleaseObject", 10, PF_Err_NONE, all, 1},
                   },
                   device);
}

TEST_P(DrawingFailures, EachStepOfTheCompositionWindow) {
    ASSERT_TRUE(fx.renderOnCPU().ok());
    ASSERT_TRUE(fx.renderOnCPU().ok());
    const std::vector<std::string> none;
    const std::vector<std::string> both{"Quorvalline cannot render using CPU only.",
                                        "Go in File > Project Settings and select 'Mercury GPU Acceleration'"};
    expectFailures(PF_Window_COMP,
                   {
                       {"DRAWBOT_DrawbotSuite1::GetSupplier", 1, kFault, none, 0},
                       {"DRAWBOT_SupplierSuite1::NewDefaultFont", 1, kFault, none, 0},
                       {"DRAWBOT_SupplierSuite1::NewDefaultFont", 2, kFault, none, 0},
                       {"DRAWBOT_SupplierSuite1::NewBrush", 1, kFault, none, 0},
                       {"DRAWBOT_SurfaceSuite2::DrawString", 1, kFault, none, 0},
                       {"DRAWBOT_SurfaceSuite2::DrawString", 2, kFault, {both[0]}, 0},
                       // The brush first, then the big font, then the small one: each is released.
                       {"DRAWBOT_SupplierSuite1::ReleaseObject", 1, kFault, both, 1},
                       {"DRAWBOT_SupplierSuite1::ReleaseObject", 3, kFault, both, 1},
                   },
                   "");
    // Nothing is made before the first failure that stops it.
    fx.app.faults().fail("DRAWBOT_SupplierSuite1::NewDefaultFont", kFault, 1, 1);
    EXPECT_EQ(send(PF_Window_LAYER).objectsMade, 0);
}

TEST_P(DrawingFailures, AContextWithoutDrawingDrawsNothing) {
    ASSERT_TRUE(fx.renderOnCPU().ok());
    ASSERT_TRUE(fx.renderOnCPU().ok());  // the composition window has something to show
    for (PF_WindowType window : {PF_Window_EFFECT, PF_Window_COMP}) {
        const host::EventResult result = send(window, false);
        EXPECT_EQ(result.err, PF_Err_NONE);
        EXPECT_EQ(result.outFlags, kHostFlags);
        EXPECT_EQ(result.objectsMade, 0);
        EXPECT_TRUE(result.drawn.empty());
    }
    EXPECT_TRUE(logHas("DrawEvent", "Cannot acquire Drawing Reference"));
    EXPECT_TRUE(logHas("DrawCompUIEvent", "Cannot acquire Drawing Reference"));

    // A reference call that fails gives none either, and its code is the result.
    fx.app.faults().fail("PF_EffectCustomUISuite1::PF_GetDrawingReference", kFault, 1, 2);
    EXPECT_EQ(send(PF_Window_EFFECT).err, kFault);
    EXPECT_EQ(send(PF_Window_LAYER).err, kFault);
}

TEST_P(DrawingFailures, MissingSuites) {
    struct Case {
        const char* suite;
        int32_t version;
        PF_WindowType window;
        std::string returnMessage;  // what the effect asks the host to show
        std::string line;           // the error line, from DrawEvent / DrawCompUIEvent or EffectMain
    };
    const Case cases[] = {
        {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, PF_Window_EFFECT, "Not able to acquire AEFX Suite.",
         "Cannot acquire Drawing Reference"},
        {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, PF_Window_COMP, "Not able to acquire AEFX Suite.",
         "Cannot acquire Drawing Reference"},
        {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, PF_Window_EFFECT, "",
         "Cannot acquire Drawing Reference"},
        {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, PF_Window_COMP, "",
         "Cannot acquire Drawing Reference"},
        // Asked for before the drawing: nothing is held when the suite handler throws.
        {kPFHandleSuite, kPFHandleSuiteVersion1, PF_Window_EFFECT, "",
         "Try Catch Exception code at event PF_Cmd_EVENT is PF_Err_BAD_CALLBACK_PARAM (516)"},
    };
    for (const Case& c : cases) {
        fx.app.suites().withhold(c.suite, c.version);
        const host::EventResult result = send(c.window);
        fx.app.suites().restoreAll();
        EXPECT_EQ(result.err, PF_Err_BAD_CALLBACK_PARAM) << c.suite;
        EXPECT_EQ(result.outFlags, kHostFlags) << c.suite;
        EXPECT_TRUE(result.drawn.empty()) << c.suite;
        EXPECT_EQ(fx.effect.returnMessage(), c.returnMessage) << c.suite;
        EXPECT_EQ((fx.effect.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0, !c.returnMessage.empty());
        const std::string function = c.line.rfind("Try", 0) == 0   ? "EffectMain"
                                     : c.window == PF_Window_EFFECT ? "DrawEvent"
                                                                    : "DrawCompUIEvent";
        const std::string file = function == "EffectMain" ? "Quorvalline.cpp" : "Quorvalline_UI_Handler.cpp";
        EXPECT_TRUE(qvtest::containsErrorLine(fx.log(), qvtest::errorLine(file, function, c.line))) << c.suite;
    }
}

// A device name that ends in the middle of a UTF-8 sequence cannot be drawn: the converter's exception becomes
// the command's 512 before anything is taken for the drawing.
TEST_P(DrawingFailures, ADeviceNameThatIsNotUTF8) {
    const qvtest::NamedGPU gpu("Acme Graphics \xE2\x82", "Acme Graphics \xE2\x82");
    ASSERT_TRUE(fx.renderOnGPU().ok());
    const long drawSuiteTaken = fx.app.suites().acquisitions(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1);

    const host::EventResult result = send(PF_Window_EFFECT);
    EXPECT_EQ(result.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(result.outFlags, kHostFlags);
    EXPECT_EQ(fx.app.suites().acquisitions(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1), drawSuiteTaken);
    const std::string line = "Try Catch Exception at event PF_Cmd_EVENT. Error is wstring_convert::from_bytes";
    EXPECT_TRUE(qvtest::containsErrorLine(fx.log(), qvtest::errorLine("Quorvalline.cpp", "EffectMain", line)));
    // The composition window has nothing to show and is not affected.
    EXPECT_EQ(send(PF_Window_COMP).err, PF_Err_NONE);
}

}  // namespace
